#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/imagelist.h"
#include "display/kitems.h"
#include "display/labelglyphs.h"
#include "text/labels.h"

namespace kiso {

// The list-box base of menus: items one a line, each a label, in a frame of nine picture cells,
// with a scroll bar when there are more items than rows, check marks, a hovered item that the
// mouse and the keys move, and selection into @SelStr / @SelIndex.
class TKisoCustomListBox : public TKisoControl {
  public:
    // The scroll press states.
    static constexpr int32_t kNoPress = -1;
    static constexpr int32_t kThumbDrag = 0;
    static constexpr int32_t kUpButton = 1;
    static constexpr int32_t kDownButton = 2;
    static constexpr int32_t kTrackAbove = 3;
    static constexpr int32_t kTrackBelow = 4;
    static constexpr int32_t kItemPress = 5;

    explicit TKisoCustomListBox(TKisoBaseList* owner);
    ~TKisoCustomListBox() override;

    int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
    const std::string& ItemText(int32_t index) const;
    int32_t Hovered() const { return hovered_; }
    int32_t TopIndex() const { return top_index_; }
    int32_t PressState() const { return press_state_; }
    void SetHovered(int32_t index);
    // The item under a screen point, or -1.
    int32_t ItemAt(int32_t x, int32_t y) const;
    // Works the size out from the labels, the frame cells and the scroll and check pictures.
    void Layout();
    bool GetItemChecked(int32_t index) const override;
    void SetItemChecked(int32_t index, bool checked) override;
    virtual void Select();

    bool Update() override;
    void LButtonDown(int32_t x, int32_t y) override;
    void LButtonUp(int32_t x, int32_t y) override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseOut() override;
    void AfterMouse() override;
    void KeyRepeat(const TArrayString& keys) override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;
    // The item background under the pointer; -1 none.
    virtual int32_t HighlightColor() const { return -1; }
    void LayoutIfNeeded();
    // Steps the animated frame cells, redrawing when one changed.
    void StepCells();
    int32_t Now() const;
    bool Paused() const { return paused_; }
    int32_t Phase() const { return phase_; }
    void SetPhase(int32_t phase) { phase_ = phase; }

  private:
    // One picture of a strip of equal cells side by side, from the image cache.
    struct TStrip {
        std::string name;
        TBrimItem* item = nullptr;
        int32_t cell_width = 0, cell_height = 0;
    };
    // Where the frame cells and the scroll bar lie, in screen coordinates.
    struct TGeometry {
        TRect screen, inner;
        int32_t left = 0, top = 0, right = 0, bottom = 0;  // the frame cells' border sizes
        bool scroll = false;
        TRect column, up, down, upper_track, lower_track, thumb;
    };

    void SetText(const std::string& text);
    void SetTopIndex(int32_t index);
    void SetCell(int cell, const std::string& name);
    void SetStrip(TStrip& strip, const std::string& name, int cells);
    void SetPaused(bool paused);
    void NeedLayout();
    // The change of the font or colours of one or both label lists.
    bool LabelProp(uint8_t id, const TPropValue& value);
    bool GetLabelProp(uint8_t id, TPropValue& value) const;
    void ScrollIntoView();
    // Moves the hovered item by the keys repeated in the last input step.
    void MoveByKeys();

    int32_t CellWidth(int cell) const;
    int32_t CellHeight(int cell) const;
    TGeometry Geometry() const;
    bool ScrollShown() const;
    int32_t ThumbTop(const TGeometry& g) const;
    TRect CellRect(const TGeometry& g, int cell) const;
    // The pitch the rows are drawn at.
    int32_t DrawnRowHeight();
    void DrawCells(TCustomDIBX& surface, const TGeometry& g);
    void DrawScrollBar(TCustomDIBX& surface, const TGeometry& g);
    void DrawRows(TCustomDIBX& surface, const TGeometry& g);
    void DrawStripCell(TCustomDIBX& surface, const TStrip& strip, int cell, const TRect& dest,
                       int64_t anchor_y);
    // Repeats the scroll button or paging while the press lasts.
    void RepeatPress();
    bool PointerIn(const TRect& r) const;

    std::string text_;
    std::vector<std::string> items_;
    int32_t line_space_ = 0;
    int32_t alpha_ = 0;
    int32_t margin_x_ = 0, margin_y_ = 0;
    int32_t border_width_ = 0;
    int32_t border_color_ = 0;
    int32_t row_count_ = 0;
    std::array<std::string, 9> cell_names_;
    std::array<TKisoImageList, 9> cells_;
    std::array<uint8_t, 9> cell_halign_{}, cell_valign_{};
    TStrip scroll_, check_;
    std::vector<uint8_t> checks_;
    int32_t top_index_ = 0;
    uint8_t alignment_ = 0;
    int32_t hovered_ = -1;
    int32_t press_state_ = kNoPress;
    int32_t drag_offset_ = 0;
    int32_t last_tick_ = 0;
    int32_t repeat_countdown_ = 0;
    bool button_pressed_look_ = false;
    bool track_pressed_look_ = false;
    std::string on_map_in_, on_map_out_, on_select_;
    bool paused_ = false;
    int32_t index_ = 0;
    bool layout_needed_ = true;
    TLabelGlyphs glyphs_;
    TKsLabelList normal_labels_, hover_labels_;
    // The row height the layout found.
    int32_t row_height_ = 0;
    int32_t phase_ = 0;
};

}  // namespace kiso
