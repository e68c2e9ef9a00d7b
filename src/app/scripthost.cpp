/*
 * Adapts the engine to the script host. Most calls forward directly, while the host keeps its own
 * title and close request. Null checks on the base list, DB manager and main window let an engine
 * without them give empty names, handle 0, or no window call.
 */
#include "app/scripthost.h"

#include "app/engine.h"

namespace kiso {

int32_t TEngineScriptHost::TickCount() {
    return engine_.TickCount();
}
int32_t TEngineScriptHost::FrameDelta() {
    return engine_.FrameDelta();
}
bool TEngineScriptHost::Terminating() {
    return engine_.Terminating();
}
void TEngineScriptHost::SetTerminating(bool terminating) {
    engine_.SetTerminating(terminating);
}
platform::ITraceSink* TEngineScriptHost::TraceSink() {
    return engine_.TraceSink();
}

void TEngineScriptHost::PostClose() {
    // The close request is recorded even when the engine has no main window.
    close_requested_ = true;
    if (IMainWindow* window = engine_.MainWindow()) window->PostClose();
}

void TEngineScriptHost::SetTitle(std::string_view title) {
    // The title is kept so that SaveFilePath uses the last one set, window or not.
    title_ = title;
    if (IMainWindow* window = engine_.MainWindow()) window->SetTitle(title);
}

std::string TEngineScriptHost::SaveFilePath() {
    return engine_.SaveFilePath(title_);
}

TTimerList& TEngineScriptHost::Events() {
    return engine_.Events();
}

std::string TEngineScriptHost::ComponentName(int32_t handle) {
    // A missing base list, or a handle that resolves to nothing, gives an empty name.
    const TKisoObject* object = engine_.Bases() ? engine_.Bases()->Resolve(handle) : nullptr;
    return object ? object->Name() : std::string();
}

void TEngineScriptHost::ResetWorld() {
    if (engine_.Bases()) engine_.Bases()->Reset();
    // Only ordinary tables are cleared, after the bases are reset.
    if (engine_.DBManager()) engine_.DBManager()->ClearOrdinaryTables();
}

TKisoBaseList* TEngineScriptHost::Bases() {
    return engine_.Bases();
}

TKisoHistoryFormatManager* TEngineScriptHost::HistoryFormats() {
    return engine_.TextHistoryFormats();
}

TKisoReadList* TEngineScriptHost::ReadMarks() {
    return engine_.TextRead();
}

int32_t TEngineScriptHost::FindComponent(std::string_view name) {
    const TKisoObject* object = engine_.Bases() ? engine_.Bases()->FindComponent(name) : nullptr;
    // Handle 0 means no component of that name.
    return object ? object->Handle() : 0;
}

TMsgAnswer TEngineScriptHost::ShowMessage(std::string_view text, std::string_view caption,
                                          TMsgIcon icon, TMsgButtons buttons) {
    // Without a message callback every question is answered with Cancel.
    return show_message_ ? show_message_(text, caption, icon, buttons) : TMsgAnswer::Cancel;
}

}  // namespace kiso
