#pragma once

#include <string>

#include "motion/framelist.h"

namespace kiso {

// Kind 4: a sound played along the film, its volume and balance moving.
class TSoundFrameList : public TCustomFrameList {
  public:
    uint8_t KindByte() const override { return 4; }
    uint8_t ComponentKind() const override;
    void Compute(int32_t elapsed, TFrameProps& out) const override;
    void Prepare(TKisoObject& component) override;
    void Show(TKisoObject& component, int32_t elapsed) override;
    void Hide(TKisoObject& component) override;

    std::string SoundFile;
    int32_t StartVolume = 0, EndVolume = 0;
    int32_t StartBalance = 0, EndBalance = 0;
    uint8_t VolumeEase = 0, BalanceEase = 0;

  protected:
    void VisitRecord(TFieldVisitor& fields) override;

  private:
    // The first frame of the chain of sound tracks this one continues.
    int32_t ChainStart() const;
    bool ShouldRepeat(int32_t sound_ms) const;
};

}  // namespace kiso
