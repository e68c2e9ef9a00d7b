#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "display/baselist.h"
#include "motion/filmmanager.h"

// Motion and cinema files come with games: any bytes either load or raise the load error, a
// loaded film shows its frames on components (every frame of a short film, a spread of a long
// one) and in motion mode, and what it writes back reads again and writes the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TKisoBaseList list;
    list.SetSize(64, 48);
    const int32_t before = list.GetObjectCount();
    TFilmManager film;
    film.SetBaseList(&list, "film");
    try {
        film.LoadStream(bytes, "movie\\a.kmt");
    } catch (const EKisoError&) {
        if (!film.Tracks().empty() || film.Duration() != 0) std::abort();
        return 0;
    }
    const int64_t duration = film.Duration();
    const int64_t step = std::max<int64_t>(1, duration / 512);
    for (int64_t t = -1; t <= duration; t += step)
        film.Seek(static_cast<int32_t>(t));
    film.Apply();
    film.Seek(0);

    TKisoObject* target = list.CreateComponent(LT_IMAGES);
    TFilmManager motion;
    motion.SetMotionTarget(&list, target->Handle());
    const std::string written = film.WriteTo();
    motion.LoadStream(written, "a.kmt");
    motion.SetPlacement(10, 20);
    for (int64_t t = 0; t < duration; t += step)
        motion.Seek(static_cast<int32_t>(t));
    if (motion.WriteTo() != written || motion.Duration() != duration) std::abort();
    film.Clear();
    motion.Clear();
    // Components the films made are gone with them; the target stays.
    if (list.GetObjectCount() != before + 1) std::abort();
    return 0;
}
