-- The user's model: it sets the stage and keeps the score, which lasts from one visit to the next, and takes the
-- player's clicks, touches and keys.

Lagoon.nBuoyCount = 7
Lagoon.nRungThisVisit = 0
Lagoon.bTouchBegan = false
Lagoon.bTurningView = false -- while the finger that began on the open view stays down
Lagoon.nTouchX = 0 -- the first finger's last position across the view

function Lagoon.onInit()
    application.loadCurrentUserEnvironment("Logbook")
    log.message("Welcome to the lagoon, visit ", this.count("Visits"))

    application.setCurrentUserScene("Lagoon")
    local hScene = application.getCurrentUserScene()
    local hCamera = scene.getTaggedObject(hScene, "Camera")
    application.setCurrentUserActiveCamera(hCamera)
    this.floodLagoon(hScene)
    this.showHud()
    input.enableMultiTouch(application.getCurrentUser(), true)
    cache.addFile("News.txt", "News.txt")
    this.onCheckNews()

    -- The waves are all around, so they play where the listener is; the tune fades in.
    object.setSoundBank(hCamera, "Shore")
    sound.play(hCamera, 0, 0.35, true, 0)
    music.setVolume(hScene, 0.6, 4)
    music.play(hScene, 0, 2)

    local hBoat = scene.createRuntimeObject(hScene, "Boat")
    scene.setRuntimeObjectTag(hScene, hBoat, "Boat")
    scene.createRuntimeObject(hScene, "Kite")
    for i = 1, this.nBuoyCount() do
        local hBuoy = scene.createRuntimeObject(hScene, "Buoy")
        local nAngle = 360 * i / this.nBuoyCount()
        object.setTranslation(hBuoy, 19.5 * math.sin(nAngle), 0, 19.5 * math.cos(nAngle), object.kGlobalSpace)
    end
end

function Lagoon.floodLagoon(hScene)
    scene.createOcean(hScene, 64, 1.5, 32)
    scene.setOceanWavesAmplitude(hScene, 0.3)
    scene.setOceanSurfaceColor(hScene, 0.05, 0.42, 0.55)
    scene.setOceanSurfaceColorFactor(hScene, 0.5)
    scene.setOceanUnderwaterFogColor(hScene, 0.03, 0.36, 0.48)
    scene.setOceanUnderwaterFogDensity(hScene, 0.25)
    scene.setOceanFresnelPower(hScene, 3)
    scene.setOceanFresnelBias(hScene, 0.15)
end

-- This visit's score in the top right corner, and under it a button for the tune and the lighthouse's lamp.
function Lagoon.showHud()
    local hUser = application.getCurrentUser()
    local hScore = hud.newComponent(hUser, hud.kComponentTypeLabel, "Score")
    hud.setComponentOrigin(hScore, hud.kOriginTopRight)
    hud.setComponentPosition(hScore, 98, 98)
    hud.setComponentSize(hScore, 30, 8)
    hud.setComponentBackgroundColor(hScore, 0, 0, 0, 96)
    hud.setLabelFont(hScore, "Sans")
    hud.setLabelTextAlignment(hScore, hud.kAlignLeft, hud.kAlignCenter)
    this.showScore()

    local hButton = hud.newComponent(hUser, hud.kComponentTypeButton, "Tune")
    hud.setComponentOrigin(hButton, hud.kOriginTopRight)
    hud.setComponentPosition(hButton, 98, 88)
    hud.setComponentSize(hButton, 14, 8)
    hud.setButtonFont(hButton, "Sans")
    hud.setButtonText(hButton, "Tune")

    local hAction = hud.newAction(hUser, "PlayTune")
    hud.beginActionCommand(hAction, hud.kCommandTypeSendEventToUser)
    hud.pushActionCommandArgument(hAction, hUser)
    hud.pushActionCommandArgument(hAction, "Lagoon")
    hud.pushActionCommandArgument(hAction, "onTunePressed")
    hud.endActionCommand(hAction)
    hud.setButtonOnClickedAction(hButton, hAction)

    -- The helm, in the bottom left corner: a slider for the boat's speed, and the lamp of the lighthouse, which shows
    -- and turns once the tune is asked for.
    hud.newTemplateInstance(hUser, "Helm", "Helm")
    hud.stopMovie(hud.getComponent(hUser, "Helm.Lamp"))

    -- The harbour's news, in the top left corner once there are some.
    local hNews = hud.newComponent(hUser, hud.kComponentTypeLabel, "News")
    hud.setComponentOrigin(hNews, hud.kOriginTopLeft)
    hud.setComponentPosition(hNews, 2, 98)
    hud.setComponentSize(hNews, 62, 8)
    hud.setComponentBackgroundColor(hNews, 0, 0, 0, 96)
    hud.setLabelFont(hNews, "Sans")
    hud.setLabelTextAlignment(hNews, hud.kAlignLeft, hud.kAlignCenter)
    hud.setComponentVisible(hNews, false)
end

-- The news come from where the game came from: the server that it was downloaded from, or else its own folder. Where
-- there are none, nothing is shown.
function Lagoon.onCheckNews()
    local nStatus = cache.getFileStatus("News.txt")
    if nStatus == 1 then
        this.showNews(cache.getFileContentAsString("News.txt"))
    elseif nStatus >= 0 then
        user.postEvent(application.getCurrentUser(), 0.5, "Lagoon", "onCheckNews")
    end
end

-- Only the first line, and no more of it than the label holds.
function Lagoon.showNews(sNews)
    local nEnd = string.findFirst(sNews, "\n", 0)
    if nEnd < 0 or nEnd > 48 then
        nEnd = 48
    end
    local sLine = string.replace(string.getSubString(sNews, 0, nEnd), "\r", "")
    if string.isEmpty(sLine) then
        return
    end
    local hNews = hud.getComponent(application.getCurrentUser(), "News")
    hud.setLabelText(hNews, sLine)
    hud.setComponentVisible(hNews, true)
end

function Lagoon.onSpeedChanged()
    local nSpeed = hud.getSliderValue(hud.getComponent(application.getCurrentUser(), "Helm.Throttle"))
    local hBoat = scene.getTaggedObject(application.getCurrentUserScene(), "Boat")
    object.sendEvent(hBoat, "Boat", "onSetSpeed", nSpeed)
end

function Lagoon.showScore()
    local hScore = hud.getComponent(application.getCurrentUser(), "Score")
    hud.setLabelText(hScore, string.format("Buoys rung: %d", this.nRungThisVisit()))
end

-- The tune and the lamp go together: a press lights the lamp and plays the tune, the next fades the tune out and puts
-- the lamp out.
function Lagoon.onTunePressed()
    local hScene = application.getCurrentUserScene()
    local hLamp = hud.getComponent(application.getCurrentUser(), "Helm.Lamp")
    local bLit = not hud.isComponentVisible(hLamp)
    hud.setComponentVisible(hLamp, bLit)
    if bLit then
        music.play(hScene, 0, 2)
        hud.playMovie(hLamp)
    else
        music.stop(hScene, 2)
        hud.stopMovie(hLamp)
    end
end

-- A click on a buoy rings it.
function Lagoon.onMouseButtonDown(nButton, nPointX, nPointY, nRayPntX, nRayPntY, nRayPntZ, nRayDirX, nRayDirY, nRayDirZ)
    local hScene = application.getCurrentUserScene()
    local hHit = scene.getFirstHitSensor(hScene, nRayPntX, nRayPntY, nRayPntZ, nRayDirX, nRayDirY, nRayDirZ, 100)
    if hHit and object.hasAIModel(hHit, "Buoy") then
        object.sendEvent(hHit, "Buoy", "onClick")
    end
end

-- A finger dragged across the view takes the camera round the island, so that the shore follows it. One that lands on
-- the HUD works the HUD alone.
function Lagoon.onTouchSequenceBegin()
    this.bTouchBegan(true)
end

function Lagoon.onTouchSequenceChange(nTaps0, nX0, nY0)
    if this.bTouchBegan() then
        this.bTouchBegan(false)
        local hUnder = hud.getComponentAtPoint(application.getCurrentUser(), 50 * (nX0 + 1), 50 * (nY0 + 1))
        this.bTurningView(hUnder == nil)
    elseif this.bTurningView() and nTaps0 > 0 then
        local hCamera = application.getCurrentUserActiveCamera()
        object.sendEvent(hCamera, "Camera", "onTurn", -90 * (nX0 - this.nTouchX()))
    end
    this.nTouchX(nX0)
end

function Lagoon.onTouchSequenceEnd()
    this.bTurningView(false)
end

-- The arrow keys steer the boat: left and right move it in towards the island or out to sea, up and down change its
-- speed. It keeps its heading until the key is let go.
function Lagoon.onKeyboardKeyDown(kKeyCode)
    this.steer(kKeyCode, 1)
end

function Lagoon.onKeyboardKeyUp(kKeyCode)
    this.steer(kKeyCode, 0)
end

function Lagoon.steer(kKeyCode, nPressed)
    local hBoat = scene.getTaggedObject(application.getCurrentUserScene(), "Boat")
    if kKeyCode == input.kKeyLeft then
        object.sendEvent(hBoat, "Boat", "onSteer", -nPressed)
    elseif kKeyCode == input.kKeyRight then
        object.sendEvent(hBoat, "Boat", "onSteer", nPressed)
    elseif kKeyCode == input.kKeyUp then
        object.sendEvent(hBoat, "Boat", "onThrottle", nPressed)
    elseif kKeyCode == input.kKeyDown then
        object.sendEvent(hBoat, "Boat", "onThrottle", -nPressed)
    end
end

function Lagoon.onBuoyRung()
    log.message("Buoys rung: ", this.count("Buoys"))
    this.nRungThisVisit(this.nRungThisVisit() + 1)
    this.showScore()
end

-- Adds one to an entry of the logbook, saves it, and gives the new number as text.
function Lagoon.count(sEntry)
    local nCount = (application.getCurrentUserEnvironmentVariable(sEntry) or 0) + 1
    application.setCurrentUserEnvironmentVariable(sEntry, nCount)
    application.saveCurrentUserEnvironment()
    return string.format("%d", nCount)
end
