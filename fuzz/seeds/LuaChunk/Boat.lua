-- Sails round the island, on top of the waves.

Boat.nAngle = -12 -- degrees along its course

function Boat.onEnterFrame()
    local hBoat = this.getObject()
    this.nAngle(this.nAngle() + 9 * application.getLastFrameTime())

    local x, y, z = this.courseAt(this.nAngle())
    object.setTranslation(hBoat, x, y, z, object.kGlobalSpace)
    x, y, z = this.courseAt(this.nAngle() + 10)
    object.lookAt(hBoat, x, y, z, object.kGlobalSpace, 1)
    object.rotate(hBoat, 0, 0, 3 * math.sin(12 * this.nAngle()) - 6, object.kLocalSpace)
end

function Boat.courseAt(nAngle)
    local x, z = 17 * math.sin(nAngle), 17 * math.cos(nAngle)
    return x, scene.getOceanHeight(object.getScene(this.getObject()), x, z), z
end
