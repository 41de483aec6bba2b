-- Sails round the island, on top of the waves, where the player steers it.

Boat.nAngle = -12 -- degrees along its course
Boat.nRadius = 17 -- metres from the middle of the island
Boat.nSpeed = 9 -- degrees a second
Boat.nSteering = 0 -- -1 in towards the island, 1 out to sea
Boat.nThrottle = 0 -- -1 slower, 1 faster

function Boat.onSteer(nSteering)
    this.nSteering(nSteering)
end

function Boat.onThrottle(nThrottle)
    this.nThrottle(nThrottle)
end

-- From the helm's slider, in degrees a second.
function Boat.onSetSpeed(nSpeed)
    this.nSpeed(math.clamp(nSpeed, 3, 24))
end

function Boat.onEnterFrame()
    local hBoat = this.getObject()
    local nTime = application.getLastFrameTime()
    this.nRadius(math.clamp(this.nRadius() + 3 * this.nSteering() * nTime, 13, 24))
    this.nSpeed(math.clamp(this.nSpeed() + 6 * this.nThrottle() * nTime, 3, 24))
    this.nAngle(this.nAngle() + this.nSpeed() * nTime)

    local x, y, z = this.courseAt(this.nAngle())
    object.setTranslation(hBoat, x, y, z, object.kGlobalSpace)
    x, y, z = this.courseAt(this.nAngle() + 10)
    object.lookAt(hBoat, x, y, z, object.kGlobalSpace, 1)
    object.rotate(hBoat, 0, 0, 3 * math.sin(12 * this.nAngle()) - 6, object.kLocalSpace)
end

function Boat.courseAt(nAngle)
    local nRadius = this.nRadius()
    local x, z = nRadius * math.sin(nAngle), nRadius * math.cos(nAngle)
    return x, scene.getOceanHeight(object.getScene(this.getObject()), x, z), z
end
