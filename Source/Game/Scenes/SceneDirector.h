// The game's one GameLayer: performs the whole start-up, owns the scenes and switches between
// them on request, runs the per-frame work that belongs to no scene (leaderboard monitor, the
// one-time cloud merge of the player's record, the view transform), and answers the application
// leaving and re-entering the foreground.
#pragma once

#include "Game/State/GameLayer.h"
#include "Services/QelCloud.h"
#include "Tessam/ArrayFixed.h"

class SceneDirector : public GameLayer {
public:
    static constexpr i32 kMenuSceneId = 1;
    // A frame longer than this reaches the scene as a zero-length update.
    static constexpr f64 kLongestFrameSeconds = 0.25;
    // The cloud merge waits for a player who has passed the ramp this often in one round.
    static constexpr i32 kCloudSyncMinRampCount = 3;
    // Sound banks loaded at start.
    static constexpr u32 kBankMain = 0x50c63a23;
    static constexpr u32 kBankSecond = 0xf1cc1687;
    // Sound events.
    static constexpr u32 kEventSoundAOff = 0x9f4eca07;
    static constexpr u32 kEventSoundBOff = 0x8a13f4bf;
    static constexpr u32 kEventPause = 0xf3d86d0e;
    static constexpr u32 kEventResume = 0xc12c3905;
    // Alert id of the rating question and its buttons.
    static constexpr i32 kAlertRating = 1;
    static constexpr i32 kRatingNever = 0;
    static constexpr i32 kRatingRate = 1;
    static constexpr i32 kRatingLater = 2;
    static constexpr i32 kRatingLaterSessions = 20;

    struct SceneEntry {
        IScene* scene;
        i32 sceneId;
    };

    // Builds the menu scene (id 1) and reads the save file.
    SceneDirector();
    // The same with the given scene (owned) in place of the menu scene; for tests.
    SceneDirector(IScene* scene, i32 sceneId);
    ~SceneDirector() override;

    SceneDirector(const SceneDirector&) = delete;
    SceneDirector& operator=(const SceneDirector&) = delete;

    void Start() override;
    void Terminate() override;
    void OnInput() override;
    void Update(const CTimer<CLK_MACH>& timer) override;
    void Render() override;
    void SetAppLayer(AppLayer* appLayer) override;
    void Pause() override;
    void Resume() override;
    void NewSession() override;
    void AlertButton(i32 alertId, i32 button) override;

    IScene* GetCurrentScene() const { return m_current; }
    bool IsCloudSyncPending() const { return m_cloudSyncPending; }

private:
    void UpdateCloudSync();
    void MergeCloudRecords();
    void UpdateViewTransform();
    void UpdateScenes(const CTimer<CLK_MACH>& timer);
    void LoadStartupResources();
    void ApplySoundOptions();
    void StartSound();
    void CheckStartRecord();

    ArrayFixed<SceneEntry> m_scenes;
    IScene* m_current;
    CloudMonitor m_cloud;
    bool m_cloudSyncPending;
    bool m_soundPending;  // the banks wait for the first frame
    bool m_rendered;
};
