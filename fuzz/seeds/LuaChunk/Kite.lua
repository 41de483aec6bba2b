-- Flies figures of eight above the beach.

Kite.nPhase = 0

function Kite.onEnterFrame()
    local hKite = this.getObject()
    this.nPhase(this.nPhase() + 70 * application.getLastFrameTime())

    local x, y, z = this.pathAt(this.nPhase())
    object.setTranslation(hKite, x, y, z, object.kGlobalSpace)
    x, y, z = this.pathAt(this.nPhase() + 5)
    object.lookAtWithUp(hKite, x, y, z, 0, 0.3, 1, object.kGlobalSpace, 1)
end

function Kite.pathAt(nPhase)
    return -7 + 4.5 * math.sin(nPhase), 10.5 + 1.6 * math.sin(2 * nPhase), 2
end
