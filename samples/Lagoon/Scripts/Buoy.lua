-- Rides the waves, and rings when the boat comes by.

Buoy.hSparks = nil
Buoy.nRingTime = 0 -- seconds since it was touched

-- Its bell is heard from where it floats, fainter the farther it is.
function Buoy.onInit()
    local hBuoy = this.getObject()
    object.setSoundBank(hBuoy, "Buoy")
    sound.enableSpatialization(hBuoy, true)
    sound.setSpatializationReferenceDistance(hBuoy, 6)
end

function Buoy.onEnterFrame()
    local hBuoy = this.getObject()
    local x, _, z = object.getTranslation(hBuoy, object.kGlobalSpace)
    object.setTranslation(hBuoy, x, scene.getOceanHeight(object.getScene(hBuoy), x, z), z, object.kGlobalSpace)
end

function Buoy.onSensorCollisionBegin(nSensorID, hTargetObject, nTargetSensorID)
    this.Ringing()
end

function Buoy.onClick()
    this.Ringing()
end

function Buoy.Floating_onEnter()
    object.setRotation(this.getObject(), 0, 0, 0, object.kGlobalSpace)
end

function Buoy.Ringing_onEnter()
    local hBuoy = this.getObject()
    local x, y, z = object.getTranslation(hBuoy, object.kGlobalSpace)
    this.hSparks(scene.createRuntimeObject(object.getScene(hBuoy), "Sparks"))
    object.setTranslation(this.hSparks(), x, y + 2, z, object.kGlobalSpace)

    this.nRingTime(0)
    sound.play(hBuoy, 0, 1, false, 0)
    this.postStateChange(2, "Floating")
    user.sendEvent(application.getCurrentUser(), "Lagoon", "onBuoyRung")
end

function Buoy.Ringing_onLoop()
    this.nRingTime(this.nRingTime() + application.getLastFrameTime())
    local nSwing = 15 * (2 - this.nRingTime()) * math.sin(720 * this.nRingTime())
    object.setRotation(this.getObject(), 0, 0, nSwing, object.kGlobalSpace)
end

function Buoy.Ringing_onLeave()
    scene.destroyRuntimeObject(object.getScene(this.getObject()), this.hSparks())
end
