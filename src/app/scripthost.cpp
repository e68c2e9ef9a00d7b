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
    return engine_.Trace();
}

TMsgAnswer TEngineScriptHost::ShowMessage(std::string_view text, std::string_view caption,
                                          TMsgIcon icon, TMsgButtons buttons) {
    return show_message_ ? show_message_(text, caption, icon, buttons) : TMsgAnswer::Cancel;
}

}  // namespace kiso
