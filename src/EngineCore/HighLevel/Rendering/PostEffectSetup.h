#pragma once

namespace Corvane::EngineCore {

class GFXPostEffects;
struct ScenePass;

// Configures a render target's full-screen effects from the scene and its camera, before the scene is drawn.
void SetupPostEffects(GFXPostEffects& effects, const ScenePass& pass);

} // namespace Corvane::EngineCore
