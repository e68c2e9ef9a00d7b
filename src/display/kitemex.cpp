/*
 * Builds components from their kind codes. NewComponent first checks the code with
 * IsCreatableKind. It then picks the class that belongs to that code. Any creatable code without a
 * class of its own gets a TKisoStoredControl that keeps the code.
 */
#include "display/kitemex.h"

#include "display/baselist.h"
#include "display/box.h"
#include "display/button.h"
#include "display/caption.h"
#include "display/fire.h"
#include "display/gauge.h"
#include "display/http.h"
#include "display/imagecaption.h"
#include "display/images.h"
#include "display/mapimage.h"
#include "display/menu.h"
#include "display/mes.h"
#include "display/particle.h"
#include "display/propmotion.h"
#include "display/slider.h"
#include "display/sound.h"
#include "display/tile.h"
#include "display/timer.h"
#include "display/wave.h"

namespace kiso {

std::unique_ptr<TKisoObject> NewComponent(TKisoBaseList* owner, uint8_t kind) {
    // Codes that IsCreatableKind rejects never reach the chain below, so they give nullptr even
    // where a class exists for them.
    if (!IsCreatableKind(kind)) return nullptr;
    if (kind == LT_CABINET) return std::make_unique<TKisoCabinet>(owner);
    if (kind == LT_BOX) return std::make_unique<TKisoBox>(owner);
    if (kind == LT_IMAGES) return std::make_unique<TKisoImages>(owner);
    if (kind == LT_TILE) return std::make_unique<TKisoTile>(owner);
    if (kind == LT_MAPIMG) return std::make_unique<TKisoMapImage>(owner);
    if (kind == LT_MES) return std::make_unique<TKisoMes>(owner);
    if (kind == LT_LABEL) return std::make_unique<TKisoLabel>(owner);
    if (kind == LT_CGLABEL) return std::make_unique<TKisoCGLabel>(owner);
    if (kind == LT_SOUND) return std::make_unique<TKisoSound>(owner);
    if (kind == LT_TIMER) return std::make_unique<TKisoTimer>(owner);
    if (kind == LT_PROPMOTION) return std::make_unique<TKisoPropMotion>(owner);
    if (kind == LT_HTTP) return std::make_unique<TKisoHttp>(owner);
    if (kind == LT_BUTTON) return std::make_unique<TKisoButton>(owner);
    if (kind == LT_MENU) return std::make_unique<TKisoMenu>(owner);
    if (kind == LT_SLIDER) return std::make_unique<TKisoSlider>(owner);
    if (kind == LT_SCROLLBAR) return std::make_unique<TKisoScrollbar>(owner);
    if (kind == LT_GAUGE) return std::make_unique<TKisoGauge>(owner);
    if (kind == LT_PARTICLE) return std::make_unique<TKisoParticle>(owner);
    if (kind == LT_FIRE) return std::make_unique<TKisoFire>(owner);
    if (kind == LT_WAVE) return std::make_unique<TKisoWave>(owner);
    // Every creatable code not matched above ends here. The stored control reports the code it was
    // given as its Kind(), so the property table still treats it as that kind.
    return std::make_unique<TKisoStoredControl>(owner, kind);
}

}  // namespace kiso
