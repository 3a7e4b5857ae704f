#include "navigation/StandardLayers.h"

#include "canvas/CanvasModel.h"
#include "foundation/SurveyState.h"

void EnsureStandardLayers(TCanvasModel* canvas) {
    if (!canvas) return;
    // The fix and float tracks are drawn in the colours the surveyor chose
    // for them: a light one stays on a light background (yellow on white).
    const struct {
        const char* name;
        int SurveyState::*id;
        bool keepsColour;
    } layers[] = {
        {kGridLayerName, &SurveyState::GridLayerId, false},
        {"track_fix", &SurveyState::TrackFixLayerId, true},
        {"track_nofix", &SurveyState::TrackNoFixLayerId, false},
        {"track_float", &SurveyState::TrackFloatLayerId, true},
        {"plovan_tempshape", &SurveyState::TempShapeLayerId, false},
        {"plovan_usershape", &SurveyState::UserShapeLayerId, false},
        {"event_number", &SurveyState::EventNumberLayerId, false},
        {kVesselLayerName, &SurveyState::VesselLayerId, false},
    };
    for (const auto& layer : layers) {
        const QString name = QString::fromUtf8(layer.name);
        int id = canvas->FindLayer(name);
        if (id < 0) id = canvas->AddLayer(name);
        g_Survey.*layer.id = id;
        if (layer.keepsColour) canvas->SetLayerKeepsColour(id, true);
    }
}
