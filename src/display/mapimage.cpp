/*
 * Shows a picture with named hit areas read from a map file, lights the area under the pointer or
 * the one picked by keys, and reports entering, leaving and picking it. ReadMapFile parses the
 * stored areas, refuses any map whose total rows or polygon work passes the budgets, and only then
 * builds regions. The image keeps a base layer and a hover layer, each with one alpha map per
 * frame, and DrawLayer recuts a frame's map only when the hovered area has changed since it was
 * last cut. Close and CloseByKey set closing_ to 100; Update then marks the image busy and moves
 * it to 101.
 */
#include "display/mapimage.h"

#include <algorithm>

#include "base/bytestream.h"
#include "base/errors.h"
#include "display/baselist.h"
#include "display/images.h"

namespace kiso {

namespace {

// Areas are kept as rows of runs and polygons are filled row by row: a few bytes of a hostile
// map must not ask for unbounded rows or work. The row budget is 32 areas as tall as the
// largest screen.
constexpr int64_t kMaxAreaRows = int64_t{1} << 17;
// Polygon work is each polygon's rows times its point count, summed over the whole map.
constexpr int64_t kMaxPolygonWork = int64_t{1} << 24;

// Held to the region's limit, so huge edges count no more rows than a region can hold.
int64_t HeldRow(int64_t y) {
    return std::clamp<int64_t>(y, -TRegion::kLimit, TRegion::kLimit);
}

// The rows the area's region spans.
int64_t AreaRows(const TMapFileArea& area) {
    // Rectangles and ellipses cover top..bottom inclusive: top 0 and bottom 9 give 10 rows, and a
    // bottom above the top gives 0.
    if (area.HasEdges())
        return std::max<int64_t>(0, HeldRow(int64_t{area.bottom} + 1) - HeldRow(area.top));
    // A polygon with no points spans no rows; otherwise its span is the distance between its
    // lowest and its highest y.
    if (area.points.empty()) return 0;
    const auto [low, high] =
        std::minmax_element(area.points.begin(), area.points.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; });
    return HeldRow(high->second) - HeldRow(low->second);
}

}  // namespace

std::vector<TMapArea> ReadMapFile(std::string_view bytes, const std::string& source_name) {
    const std::vector<TMapFileArea> stored = ParseMapFile(bytes, source_name);
    // The totals are checked after each area, so a map is refused as soon as it passes a budget
    // and before any region is built.
    int64_t rows = 0, work = 0;
    for (const TMapFileArea& area : stored) {
        const int64_t area_rows = AreaRows(area);
        rows += area_rows;
        // Only polygons add work: 1000 rows and 20 points add 20000.
        if (!area.HasEdges()) work += area_rows * static_cast<int64_t>(area.points.size());
        if (rows > kMaxAreaRows || work > kMaxPolygonWork)
            throw EReadError(source_name + ": the areas are too large for a picture");
    }
    std::vector<TMapArea> areas;
    areas.reserve(stored.size());
    for (const TMapFileArea& area : stored)
        areas.push_back({area.name, MapAreaRegion(area)});
    return areas;
}

TKisoMapImage::~TKisoMapImage() = default;

const TCustomDIBX* TKisoMapImage::PictureSurface() const {
    // The picture of the base layer's current frame, or null when that frame has no data.
    const TKisoImageData* data = base_.list.GetData(base_.list.Index());
    return data ? data->GetPicture() : nullptr;
}

void TKisoMapImage::LoadLayer(TLayer& layer, const std::string& source) {
    Invalidate();
    // Old maps and cut marks are dropped first, so maps and cut_for keep one entry per frame of
    // the new list.
    layer.maps.clear();
    layer.cut_for.clear();
    TImageContext* context = Context();
    layer.list.Load(context ? context->cache : nullptr, source, true);
    for (int i = 0; i < layer.list.Count(); ++i) {
        const TKisoImageData& data = *layer.list.GetData(i);
        auto map = std::make_unique<TDIBX>(0, 0, 8);
        // Shared until it is cut: the first write gives it pixels of its own.
        if (const TDIBX* clean = data.GetAlphaMap()) map->ShareFrom(*clean);
        layer.maps.push_back(std::move(map));
        // -1 matches a hovered index of none, so DrawLayer leaves this shared, uncut map alone
        // until an area is hovered.
        layer.cut_for.push_back(-1);
    }
    if (layer.list.Count() > 0) layer.list.SetIndex(0);
}

void TKisoMapImage::SetMapSource(const std::string& source) {
    if (source == map_source_) return;
    map_source_ = source;
    // The hover is reset directly rather than through SetHovered, so no leave event is raised for
    // the old areas.
    hovered_ = -1;
    areas_.clear();
    TImageContext* context = Context();
    // With no source, context, cache or reader the image is left with no areas.
    if (source.empty() || !context || !context->cache || !context->cache->Reader()) return;
    try {
        areas_ = ReadMapFile(context->cache->Reader()(source), source);
    } catch (const EKisoError&) {
        // A missing or broken map leaves the picture without areas.
        areas_.clear();
    }
}

void TKisoMapImage::SetHovered(int32_t index) {
    if (index == hovered_) return;
    const int32_t old = hovered_;
    // The leave event goes out with the old area's name and index before the new index is stored.
    if (old >= 0 && old < static_cast<int32_t>(areas_.size()))
        RaiseEvent(PR_ONMAPOUT, {areas_[static_cast<size_t>(old)].name, std::to_string(old)});
    Invalidate();
    hovered_ = index;
    // The hover picture restarts at its first frame each time the hovered area changes.
    if (hover_.list.Count() > 0) hover_.list.SetIndex(0);
    if (index >= 0 && index < static_cast<int32_t>(areas_.size()))
        RaiseEvent(PR_ONMAPIN, {areas_[static_cast<size_t>(index)].name, std::to_string(index)});
}

void TKisoMapImage::Select() {
    if (hovered_ < 0 || hovered_ >= static_cast<int32_t>(areas_.size())) return;
    const std::string& name = areas_[static_cast<size_t>(hovered_)].name;
    // The owner's select callback is told first, then the select event is raised, and with
    // auto-scrap set the image starts closing.
    if (Owner() && Owner()->select) Owner()->select(name, hovered_);
    RaiseEvent(PR_ONSELECT, {name, std::to_string(hovered_)}, true);
    if (auto_scrap_) Close();
}

void TKisoMapImage::Close() {
    // busy_ is set at once so mouse and keys stop acting now; Update then moves the count on.
    closing_ = 100;
    busy_ = true;
}

// Escape only starts the count; the image turns busy on its next update.
void TKisoMapImage::CloseByKey() {
    closing_ = 100;
}

bool TKisoMapImage::ConsumeRightClick() {
    // Refused while busy or when mouse ignoring is set to anything but IM_NONE or IM_LCLICK;
    // otherwise the owner's callback gets an empty name with index -1 and the image closes.
    if (busy_ || (IgnoreMouse() != IM_NONE && IgnoreMouse() != IM_LCLICK)) return false;
    if (Owner() && Owner()->select) Owner()->select("", -1);
    Close();
    return true;
}

void TKisoMapImage::MouseMove(int32_t x, int32_t y) {
    if (!busy_) {
        // Regions lie far inside int32: a point held at its edge is outside them all.
        const int32_t lx = SaturateToInt32(int64_t{x} - GetScreenLeft());
        const int32_t ly = SaturateToInt32(int64_t{y} - GetScreenTop());
        int32_t found = -1;
        // The first area that contains the point wins, so where areas overlap the earlier one in
        // file order is hovered; no match hovers -1.
        for (size_t i = 0; i < areas_.size(); ++i) {
            if (areas_[i].region.Contains(lx, ly)) {
                found = static_cast<int32_t>(i);
                break;
            }
        }
        SetHovered(found);
    }
    TKisoControl::MouseMove(x, y);
}

void TKisoMapImage::MouseOut() {
    SetHovered(-1);
    TKisoControl::MouseOut();
}

void TKisoMapImage::LButtonDown(int32_t x, int32_t y) {
    // A left click picks only while not busy, not paused, with an area hovered, and with mouse
    // ignoring at IM_NONE or IM_RCLICK.
    if (!busy_ && (IgnoreMouse() == IM_NONE || IgnoreMouse() == IM_RCLICK) && !paused_ &&
        hovered_ >= 0)
        Select();
    TKisoControl::LButtonDown(x, y);
}

void TKisoMapImage::KeyRepeat(const TArrayString& keys) {
    TKisoBaseList* list = Owner();
    if (!busy_ && list) {
        const int32_t count = static_cast<int32_t>(areas_.size());
        // The first pair of keys moves back and the second forward, both wrapping: with 3 areas,
        // back from none or 0 goes to 2, and forward from 2 or none goes to 0.
        if (count > 0 && (list->WasKeyRepeated(38) || list->WasKeyRepeated(37)))
            SetHovered(hovered_ < 1 ? count - 1 : hovered_ - 1);
        else if (count > 0 && (list->WasKeyRepeated(40) || list->WasKeyRepeated(39)))
            SetHovered(hovered_ + 1 >= count || hovered_ < 0 ? 0 : hovered_ + 1);
        // Picking and dismissing test pushed keys, while moving tests repeated ones; dismissing by
        // key works only with rclick_scrap_ set.
        if ((list->WasKeyPushed(13) || list->WasKeyPushed(32)) && hovered_ >= 0) {
            Select();
        } else if (list->WasKeyPushed(27) && rclick_scrap_) {
            if (list->select) list->select("", -1);
            CloseByKey();
        }
    }
    TKisoControl::KeyRepeat(keys);
}

bool TKisoMapImage::Update() {
    // The first update after a close marks the image busy and moves to 101; from then on Update
    // returns true without stepping the pictures.
    if (closing_ == 100) {
        busy_ = true;
        closing_ = 101;
        return false;
    }
    if (closing_ == 101) return true;
    if (AniPaused()) return false;
    const TImageContext* context = Context();
    const int32_t elapsed = context ? context->frame_elapsed_ms : 0;
    // The base picture steps by the frame's elapsed time, or by 0 with no context.
    if (base_.list.Step(elapsed)) Invalidate();
    // The hover picture steps only while an area is hovered, the image is visible and GetBase() is
    // true.
    if (hovered_ >= 0 && Visible() && GetBase() && hover_.list.Step(elapsed)) Invalidate();
    return false;
}

// The base picture turns transparent inside the hovered area; the hover picture shows only
// there.
void TKisoMapImage::DrawLayer(TCustomDIBX& surface, const TRect& clip, TLayer& layer, bool hover) {
    const int32_t index = layer.list.Index();
    TKisoImageData* data = layer.list.GetData(index);
    if (!data) return;
    TDIBX& map = *layer.maps[static_cast<size_t>(index)];
    const TDIBX* clean = data->GetAlphaMap();
    // A frame's map is recut only when it was last cut for another hovered index and the frame has
    // an alpha map; cut_for then records the hovered index.
    if (layer.cut_for[static_cast<size_t>(index)] != hovered_ && clean) {
        const TRegion* area = hovered_ >= 0 && hovered_ < static_cast<int32_t>(areas_.size())
                                  ? &areas_[static_cast<size_t>(hovered_)].region
                                  : nullptr;
        if (area && hover) {
            // A fresh map is all 0: only the area's pixels are brought over.
            map.SetSize(clean->Width(), clean->Height(), clean->GetBitCount());
            area->CopyInto(*clean, map);
        } else {
            // Sharing again brings back the clean map before the new area is painted to 0, so with
            // nothing hovered the share alone undoes the last cut.
            map.ShareFrom(*clean);
            if (area) area->Paint(map, 0);
        }
        layer.cut_for[static_cast<size_t>(index)] = hovered_;
    }
    // Brightness is set on the data before its picture is fetched.
    data->SetBrightness(brightness_);
    const TCustomDIBX* picture = data->GetPicture();
    // Nothing is drawn when alpha is 0 or less or 512 or more, or when the image has no size.
    if (!picture || alpha_ <= 0 || alpha_ >= 512 || Width() < 1 || Height() < 1) return;
    // A hover picture of another size, or a size given by hand, is stretched over the image.
    DrawPlacedPicture(surface, clip, GetScreenRect(), *picture, &map, &data->Regions(), false,
                      false, alpha_);
}

void TKisoMapImage::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    DrawLayer(surface, clip, base_, false);
    // The hover layer is drawn over the base only while an area is hovered.
    if (hovered_ >= 0) DrawLayer(surface, clip, hover_, true);
}

bool TKisoMapImage::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_SOURCE:
            value = PropText(source_);
            return true;
        case PR_HOVERSOURCE:
            value = PropText(hover_source_);
            return true;
        case PR_MAPSOURCE:
            value = PropText(map_source_);
            return true;
        case PR_ALPHA:
            value = PropValue(TPropType::Int, alpha_);
            return true;
        case PR_BRIGHTNESS:
            value = PropValue(TPropType::Int, brightness_);
            return true;
        case PR_AUTOSCRAP:
            value = PropValue(TPropType::Bool, auto_scrap_);
            return true;
        case PR_RCLICKSCRAP:
            value = PropValue(TPropType::Bool, rclick_scrap_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        case PR_ONMAPIN:
            value = PropText(on_map_in_);
            return true;
        case PR_ONMAPOUT:
            value = PropText(on_map_out_);
            return true;
        case PR_ONSELECT:
            value = PropText(on_select_);
            return true;
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoMapImage::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_SOURCE:
            if (value.s != source_) {
                source_ = value.s;
                LoadLayer(base_, source_);
                const TKisoImageData* first = base_.list.GetData(0);
                // The image takes the size of the first frame's picture, or 0 by 0 when the source
                // gave no frames.
                TKisoControl::SetWidth(first ? first->GetPicture()->Width() : 0);
                TKisoControl::SetHeight(first ? first->GetPicture()->Height() : 0);
                Invalidate();
            }
            return true;
        case PR_HOVERSOURCE:
            if (value.s != hover_source_) {
                hover_source_ = value.s;
                LoadLayer(hover_, hover_source_);
                Invalidate();
            }
            return true;
        case PR_MAPSOURCE:
            // SetMapSource skips an unchanged source itself, so no comparison is done here.
            SetMapSource(value.s);
            return true;
        case PR_ALPHA:
            if (value.i != alpha_) {
                alpha_ = value.i;
                Invalidate();
            }
            return true;
        case PR_BRIGHTNESS:
            if (value.i != brightness_) {
                // Clamped to -255..255, so 300 is stored as 255.
                brightness_ = std::clamp(value.i, -255, 255);
                Invalidate();
            }
            return true;
        case PR_AUTOSCRAP:
            auto_scrap_ = value.i != 0;
            return true;
        case PR_RCLICKSCRAP:
            rclick_scrap_ = value.i != 0;
            return true;
        case PR_PAUSED:
            // paused_ is tested only when a left click would pick; key picks ignore it.
            paused_ = value.i != 0;
            return true;
        case PR_ONMAPIN:
            on_map_in_ = value.s;
            return true;
        case PR_ONMAPOUT:
            on_map_out_ = value.s;
            return true;
        case PR_ONSELECT:
            on_select_ = value.s;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

void TKisoMapImage::SaveToStream(TByteWriter& out) const {
    // The fields are written in the order LoadFromStream reads them; the idle handler sits between
    // the scrap flags and the pause flag.
    TKisoControl::SaveToStream(out);
    out.WriteString(source_);
    out.WriteString(hover_source_);
    out.WriteString(map_source_);
    out.WriteInt32(alpha_);
    out.WriteInt32(brightness_);
    out.WriteString(on_map_in_);
    out.WriteString(on_map_out_);
    out.WriteBool(auto_scrap_);
    out.WriteBool(rclick_scrap_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteBool(paused_);
    out.WriteString(on_select_);
    out.WriteInt32(closing_);
}

void TKisoMapImage::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    // The sources go through SetProp so the layers load and the map areas are read, exactly as
    // when set by hand.
    SetProp(PR_SOURCE, PropText(in.ReadString()));
    SetProp(PR_HOVERSOURCE, PropText(in.ReadString()));
    SetProp(PR_MAPSOURCE, PropText(in.ReadString()));
    // Alpha is stored directly, without the redraw that SetProp would ask for.
    alpha_ = in.ReadInt32();
    brightness_ = std::clamp(in.ReadInt32(), -255, 255);
    on_map_in_ = in.ReadString();
    on_map_out_ = in.ReadString();
    auto_scrap_ = in.ReadBool();
    rclick_scrap_ = in.ReadBool();
    // Streams of version 103 or lower end after the scrap flags; the idle handler, pause flag and
    // select handler come only after 103, and the closing count only after 114.
    if (version > 103) {
        TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
        paused_ = in.ReadBool();
        on_select_ = in.ReadString();
    }
    if (version > 114) {
        closing_ = in.ReadInt32();
        // Any other closing value is taken as 0, so Update only ever sees 0, 100 or 101.
        if (closing_ != 0 && closing_ != 100 && closing_ != 101) closing_ = 0;
    }
}

}  // namespace kiso
