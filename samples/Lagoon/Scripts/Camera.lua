-- Circles the island, slowly rising and sinking, and goes round faster where the player drags the view.

Camera.nAngle = -16

function Camera.onTurn(nDegrees)
    this.nAngle(this.nAngle() + nDegrees)
end

function Camera.onEnterFrame()
    local hCamera = this.getObject()
    local nAngle = this.nAngle() + 4 * application.getLastFrameTime()
    this.nAngle(nAngle)

    local nHeight = 7 + 2 * math.sin(3 * nAngle)
    object.setTranslation(hCamera, 35 * math.sin(nAngle), nHeight, 35 * math.cos(nAngle), object.kGlobalSpace)
    object.lookAt(hCamera, 0, 2.5, 0, object.kGlobalSpace, 1)
end
