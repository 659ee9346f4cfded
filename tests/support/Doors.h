#pragma once

#include "MediaProfile.h"
#include "PageDoor.h"

// What a test reaches inside a page, checked when it compiles. A member's door is named
// after it and hands it out as it is (or calls it); a page that lacks one fails only where it is
// used.
template <class Page> struct PageDoor
{
    // The form and the parts every adding page has.
    static auto &ui(Page &p) { return p.ui; }
    static auto &adder(Page &p) { return p.adder; }
    static void asyn_add_item_impl(Page &p, const MediaProfile &m) { p.asyn_add_item_impl(m); }
    template <class... End> static void asyn_add_finished_impl(Page &p, End... end)
    {
        p.asyn_add_finished_impl(end...);
    }

    // Rows.
    static void listRows(Page &p, const QList<MediaProfile> &m) { p.listRows(m); }
    static auto *rowAt(Page &p, int i) { return p.rowAt(i); }
    static auto *currentRow(Page &p) { return p.currentRow(); }
    static auto *currentInput(Page &p) { return p.currentInput(); }
    static auto &tickedCount(Page &p) { return p.tickedCount; }
    static auto &batch(Page &p) { return p.batch; }
    static void on_clearButton_clicked(Page &p) { p.on_clearButton_clicked(); }
    static void on_startStaticButton_clicked(Page &p) { p.on_startStaticButton_clicked(); }

    // The preview.
    static auto &player(Page &p) { return p.player; }
    static void closePlayer(Page &p) { p.closePlayer(); }
    static auto &playMovie(Page &p) { return p.playMovie; }
    static auto &previewTimerId(Page &p) { return p.previewTimerId; }
    static auto &positionTimerId(Page &p) { return p.positionTimerId; }
    static auto &sliderPressed(Page &p) { return p.sliderPressed; }
    static auto &volumeFrame(Page &p) { return p.volumeFrame; }
    static auto &volume(Page &p) { return p.volume; }
    static void update_volume(Page &p, int value) { p.update_volume(value); }

    // The range: its handles, fields, audition and hint bubbles.
    static auto &range(Page &p) { return p.range; }
    static void on_btnAudition_clicked(Page &p) { p.on_btnAudition_clicked(); }
    static void slot_dragValueChange(Page &p) { p.slot_dragValueChange(); }
};
