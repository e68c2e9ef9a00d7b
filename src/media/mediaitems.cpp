/*
 * Holds the once-only end report shared by all items and the manager's group control, where
 * suspension and the sound switch both work through each item's resume_mark.
 */
#include "media/mediaitems.h"

#include <algorithm>

namespace kiso {

bool TDMediaItem::ReportEnd(bool at_end) {
    // Only the first true passes; ClearEndReport rearms it.
    if (end_reported_ || !at_end) return false;
    end_reported_ = true;
    return true;
}

void TMediaManager::Remove(TDMediaItem* item) {
    std::erase_if(items_, [item](const auto& owned) { return owned.get() == item; });
}

void TMediaManager::Suspend() {
    if (!active_ || suspended_) return;
    suspended_ = true;
    for (const auto& item : items_) {
        // AtEnd rather than IsEnd, so suspending does not use up an end report.
        item->resume_mark = item->IsPlaying() && !item->IsPaused() && !item->AtEnd();
        if (item->resume_mark) item->Pause();
    }
}

void TMediaManager::Resume() {
    if (!active_ || !suspended_) return;
    suspended_ = false;
    // Items whose Play came while sound was off are marked too, and start here.
    for (const auto& item : items_) {
        if (!item->resume_mark) continue;
        item->resume_mark = false;
        item->Play();
    }
}

void TMediaManager::SetActive(bool active) {
    if (active == active_) return;
    if (!active) {
        // Suspend runs while active_ is still true, since it does nothing when inactive; on the
        // way back active_ is set first so the items' Play passes MayPlay.
        Suspend();
        active_ = false;
    } else {
        active_ = true;
        Resume();
    }
}

TDMediaItem* TMediaManager::Adopt(std::unique_ptr<TDMediaItem> item) {
    if (!item) return nullptr;
    items_.push_back(std::move(item));
    return items_.back().get();
}

bool TMediaManager::MayPlay(TDMediaItem& item) {
    if (active_) return true;
    item.resume_mark = true;
    return false;
}

}  // namespace kiso
