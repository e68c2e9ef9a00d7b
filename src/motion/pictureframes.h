#pragma once

#include <memory>
#include <string>

#include "motion/framelist.h"

namespace kiso {

class TKisoImageList;

// Kind 0: a picture. Its cells are the frames of its picture file, one film frame each, taken in
// turn over the period.
class TImageFrameList : public TCustomImageFrameList {
  public:
    TImageFrameList();
    ~TImageFrameList() override;

    uint8_t KindByte() const override { return 0; }
    uint8_t ComponentKind() const override;
    void Prepare(TKisoObject& component) override;
    void Show(TKisoObject& component, int32_t elapsed) override;

    std::string ImageFile;

  protected:
    void VisitRecord(TFieldVisitor& fields) override;
    void PictureSize(int32_t& width, int32_t& height) const override;

  private:
    std::unique_ptr<TKisoImageList> pictures_;
};

// Kind 5: a picture repeated over a rectangle that moves and resizes, its pattern scrolling.
class TTileFrameList : public TImageFrameList {
  public:
    uint8_t KindByte() const override { return 5; }
    uint8_t ComponentKind() const override;
    void Compute(int32_t elapsed, TFrameProps& out) const override;

    int32_t StartWidth = 0, StartHeight = 0, EndWidth = 0, EndHeight = 0;
    int32_t StartScrollX = 0, StartScrollY = 0, EndScrollX = 0, EndScrollY = 0;
    uint8_t ScrollEaseX = 0, ScrollEaseY = 0;
    int32_t DistanceX = 0, DistanceY = 0;
    // The rectangle's own clip, which replaces the picture group's.
    TClipGroup TileClip;

  protected:
    void VisitRecord(TFieldVisitor& fields) override;
};

// Kind 1: a text label; its text and font are written unchanged at every frame.
class TLabelFrameList : public TCustomImageFrameList {
  public:
    uint8_t KindByte() const override { return 1; }
    uint8_t ComponentKind() const override;
    void Compute(int32_t elapsed, TFrameProps& out) const override;

    std::string Text;
    uint8_t AntiAlias = 0;
    std::string FontName;
    int32_t FontHeight = 0;
    int32_t LineSpace = 0;
    uint8_t FontStyle = 0;
    int32_t FontColor = 0;
    uint8_t HAlign = 0;

  protected:
    void VisitRecord(TFieldVisitor& fields) override;
};

}  // namespace kiso
