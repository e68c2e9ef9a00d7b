// Showing frames: cinema tracks in components of their own, and motions driving one control.
#include <gtest/gtest.h>

#include "display/button.h"
#include "display/controls_fixture.h"
#include "display/fire.h"
#include "display/images.h"
#include "display/particle.h"
#include "display/sound.h"
#include "kmt_fixture.h"
#include "motion/controlfilm.h"
#include "motion/filmmanager.h"
#include "motion/pictureframes.h"
#include "motion/rectframes.h"
#include "support/fake_media.h"

namespace kiso {
namespace {

using test::Bytes;
using testing::GetInt;
using testing::GetStr;
using testing::SetInt;
using testing::SetStr;

class FilmSeekTest : public testing::ControlsTest {
  protected:
    FilmSeekTest() {
        files_["pics\\pic.brm"] = testing::CellStrip({0xFF0000}, 8, 6);
        context_.load_motion = [this](TKisoControl& target, std::string_view name) {
            return LoadControlFilm(target, name, files_.at(std::string(name)));
        };
    }

    // A motion of one picture track from x 100 to x1 (at y) over `length` frames, made for a
    // control standing at (100, 50).
    void AddMotion(const std::string& name, int32_t length, int32_t x1, int32_t y = 30) {
        Bytes b = test::FilmHeader(108, 1, true);
        test::ImageTrack(b, 108, -1, length, 0, 100, x1, 0, 0, 0, 1.0, 1.0, "pic.brm", y);
        files_[name] = b.out;
    }
};

TEST_F(FilmSeekTest, CinemaTracksGetComponentsWhileTheyShowAndKeepThemFromFrameToFrame) {
    Bytes b = test::FilmHeader(108, 2);
    test::BoxTrack(b, 108, -1, 5, 0, 0, 100, 0, 128);
    test::BoxTrack(b, 108, -1, 5, 3, 40, 40);
    TFilmManager film;
    film.SetBaseList(list_.get(), "cine");
    film.LoadStream(b.out, "a.kmt");
    film.Seek(0);
    TKisoObject* box = list_->FindComponent("cine_track0");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(list_->FindComponent("cine_track1"), nullptr);
    EXPECT_EQ(GetInt(*box, PR_ALPHA), 255);
    EXPECT_EQ(GetInt(*box, PR_WIDTH), 20);
    const int32_t handle = box->Handle();
    film.Seek(2);
    EXPECT_EQ(list_->FindComponent("cine_track0")->Handle(), handle);
    EXPECT_EQ(GetInt(*box, PR_LEFT), 50);
    EXPECT_EQ(GetInt(*box, PR_COLOR), 0x7F0080);
    film.Seek(6);
    EXPECT_EQ(list_->FindComponent("cine_track0"), nullptr);
    EXPECT_EQ(GetInt(*list_->FindComponent("cine_track1"), PR_LEFT), 40);
    EXPECT_EQ(film.CurrentFrame(), 6);
    film.Clear();
    EXPECT_EQ(list_->FindComponent("cine_track1"), nullptr);
}

// Two transitions: the pages swap when each has run, and a track on the other page is placed on
// the page the next transition brings in.
TEST_F(FilmSeekTest, TransitionTracksTurnThePagesAndOtherPageTracksWaitBehind) {
    Bytes b = test::FilmHeader(108, 4);
    test::Common(b, 3, -1, 10, 10);
    b.U8(1).Str("").I32(0).I32(0).U8(0);
    test::Common(b, 3, -1, 10, 30);
    b.U8(1).Str("").I32(0).I32(0).U8(0);
    test::BoxTrack(b, 108, -1, 50, 0, 0, 0);
    test::BoxTrack(b, 108, -1, 50, 0, 0, 0);
    TFilmManager film;
    film.SetBaseList(list_.get(), "cine");
    film.LoadStream(b.out, "a.kmt");
    dynamic_cast<TBoxFrameList&>(*film.Tracks()[3]).OtherPage = 1;
    EXPECT_TRUE(film.HasOwnTiming());
    film.Seek(0);
    auto parent = [&](const char* name) {
        return list_->FindComponent(name)->AsControl()->Parent();
    };
    EXPECT_EQ(parent("cine_track2"), &list_->Base(0));
    EXPECT_EQ(parent("cine_track3"), &list_->Base(1));
    struct Case {
        int32_t t, active;
    } const cases[] = {{5, 0}, {15, 0}, {20, 1}, {29, 1}, {35, 1}, {40, 0}};
    for (const Case& c : cases) {
        film.Seek(c.t);
        EXPECT_EQ(list_->Active(), c.active) << c.t;
    }
}

// A sound shorter than its track loops; the track that follows it goes on with the same sound;
// a sound far from where the film is is moved there; sound off pauses it.
TEST_F(FilmSeekTest, SoundTracksPlayAlongTheFilm) {
    std::vector<std::string> log;
    test::TFakeManager manager(log);
    files_["movie\\se.ogg"] = "";
    context_.add_media = [&](std::string_view) -> TDMediaItem* { return manager.Add(2000); };
    context_.ensure_file = [&](std::string_view name) {
        return files_.contains(std::string(name));
    };
    Bytes b = test::FilmHeader(108, 2);
    test::Common(b, 4, -1, 300, 0);
    b.Str("se.ogg").I32(500).I32(1000).I32(-100).I32(100).U8(0).U8(0);
    test::Common(b, 4, 0, 60, 0);
    b.Str("se.ogg").I32(400).I32(400).I32(0).I32(0).U8(0).U8(0);
    TFilmManager film;
    film.SetBaseList(list_.get(), "cine");
    film.LoadStream(b.out, "movie\\a.kmt");
    film.Volume = 500;
    film.Seek(0);
    auto* sound = dynamic_cast<TKisoSound*>(list_->FindComponent("cine_track0"));
    ASSERT_NE(sound, nullptr);
    auto* item = static_cast<test::TFakeItem*>(sound->Item());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(GetInt(*sound, PR_VOLUME), 250);
    EXPECT_EQ(GetInt(*sound, PR_BALANCE), -100);
    EXPECT_EQ(GetInt(*sound, PR_REPEAT), 1);
    EXPECT_TRUE(item->IsPlaying());
    film.Seek(250);
    EXPECT_EQ(item->position, 4166);
    film.Seek(320);
    // The same sound, now the second track's, from the first one's end volume.
    EXPECT_EQ(film.Tracks()[0]->ComponentHandle, 0);
    EXPECT_EQ(list_->Resolve(film.Tracks()[1]->ComponentHandle), sound);
    EXPECT_EQ(GetInt(*sound, PR_VOLUME), 398);
    film.SetSoundOn(false);
    EXPECT_FALSE(item->IsPlaying());
    film.Seek(400);
    EXPECT_EQ(list_->GetObjectCount(), 0);
}

TEST_F(FilmSeekTest, AnImageWithAMotionSourceMovesFrameByFrameAndThenStops) {
    AddMotion("pics\\walk.kmt", 5, 200);
    auto& image = Make<TKisoImages>(LT_IMAGES, "walker");
    image.SetLeft(100);
    image.SetTop(50);
    SetStr(image, PR_ONPLAYEND, "done");
    SetStr(image, PR_SOURCE, "pics\\walk.kmt");
    ASSERT_NE(image.GetMotion(), nullptr);
    // The first frame shows at once, the anchor (4, 2) at (100, 30), the picture's size taken.
    EXPECT_EQ(image.GetScreenLeft(), 96);
    EXPECT_EQ(image.GetScreenTop(), 28);
    EXPECT_EQ(GetInt(image, PR_WIDTH), 8);
    EXPECT_EQ(GetInt(image, PR_PLAYING), 1);
    Redraw(image);
    EXPECT_EQ(Pixel(96, 28), 0xFF0000u);
    // Frames of 50 ms are three film frames each: the first two updates show frame 0, then
    // frame 3, then the last.
    std::vector<int32_t> lefts;
    for (int i = 0; i < 5; ++i) {
        Frame(50);
        lefts.push_back(image.GetScreenLeft());
    }
    EXPECT_EQ(lefts, (std::vector<int32_t>{96, 96, 171, 196, 196}));
    EXPECT_EQ(GetInt(image, PR_PLAYING), 0);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"walker PLAYEND"}));
}

// The motion was made for a control at (100, 50); on one at (130, 60) it plays 30 right and
// 10 down, and moves along when a script moves the control while it plays.
TEST_F(FilmSeekTest, ARelativeMotionPlaysFromWhereItsControlStands) {
    AddMotion("pics\\walk.kmt", 50, 200);
    auto& image = Make<TKisoImages>(LT_IMAGES, "walker");
    image.SetLeft(130);
    image.SetTop(60);
    SetStr(image, PR_SOURCE, "pics\\walk.kmt");
    Frame(15);
    EXPECT_EQ(image.GetScreenLeft(), 126);
    EXPECT_EQ(image.GetScreenTop(), 38);
    Frame(15);
    image.SetLeft(230);
    Frame(15);
    EXPECT_EQ(image.GetScreenLeft(), 228);
}

// A picture of three frames shows them in turn over a period of three film frames.
TEST_F(FilmSeekTest, PictureCellsFollowThePeriod) {
    files_["film\\anim.brm"] = testing::CellStrip({0x100000}, 8, 6, {100, 100, 100});
    Bytes b = test::FilmHeader(108, 1);
    test::ImageTrack(b, 108, -1, 10, 0, 10, 10, 0, 0, 0, 1.0, 1.0, "anim.brm");
    TFilmManager film;
    film.SetBaseList(list_.get(), "cine");
    film.LoadStream(b.out, "film\\a.kmt");
    film.Tracks()[0]->Period = 3;
    std::vector<uint32_t> shown;
    for (int32_t t = 0; t < 5; ++t) {
        film.Seek(t);
        Redraw(*list_->FindComponent("cine_track0")->AsControl());
        shown.push_back(Pixel(8, 30));
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{0x100000, 0x110101, 0x120202, 0x100000, 0x110101}));
}

// A caption whose source is a motion takes the text and the font of its label track and moves
// with it.
TEST_F(FilmSeekTest, ACaptionPlaysALabelMotion) {
    TFilmManager made;
    made.Kind = 1;
    auto label = std::make_unique<TLabelFrameList>();
    label->Length = 3;
    label->StartValues.x = 10;
    label->EndValues.x = 30;
    label->Text = "hello";
    label->FontHeight = 12;
    made.AddTrack(std::move(label));
    files_["say.kmt"] = made.WriteTo();
    auto& caption = Make<TKisoControl>(LT_LABEL, "say");
    SetStr(caption, PR_SOURCE, "say.kmt");
    std::vector<int32_t> lefts;
    for (int i = 0; i < 5; ++i) {
        Frame(17);
        lefts.push_back(caption.GetScreenLeft());
    }
    EXPECT_EQ(testing::GetStr(caption, PR_TEXT), "hello");
    EXPECT_EQ(GetInt(caption, PR_FONTHEIGHT), 12);
    // Two frames at the start, then a film frame a frame; the last stays when the film ends.
    EXPECT_EQ(lefts, (std::vector<int32_t>{10, 10, 20, 30, 30}));
    EXPECT_EQ(GetInt(caption, PR_PLAYING), 0);
}

TEST_F(FilmSeekTest, AButtonsHoverMotionPlaysWhileThePointerIsOnIt) {
    files_["pics\\b.brm"] = testing::CellStrip({0x00FF00}, 40, 20);
    AddMotion("pics\\hover.kmt", 4, 103, 50);
    auto& button = Make<TKisoButton>(LT_BUTTON, "b");
    SetStr(button, PR_SOURCE, "pics\\b.brm");
    SetStr(button, PR_HOVERSOURCE, "pics\\hover.kmt");
    button.SetLeft(100);
    button.SetTop(50);
    Frame();
    EXPECT_EQ(button.GetMotion(), nullptr);
    list_->MouseMoveTo(101, 51);
    Frame();
    ASSERT_EQ(button.GetStateIndex(), TKisoButton::kHover);
    ASSERT_NE(button.GetMotion(), nullptr);
    // Frames of 20 ms: film frame 0 again, then 1 and 2; at 60 ms the repeating hover motion is
    // past its 4 frames and back at frame 0.
    std::vector<int32_t> lefts;
    for (int i = 0; i < 4; ++i) {
        Frame(20);
        lefts.push_back(button.GetScreenLeft());
    }
    EXPECT_EQ(lefts, (std::vector<int32_t>{96, 97, 98, 96}));
    list_->MouseMoveTo(300, 200);
    Frame();
    EXPECT_EQ(button.GetStateIndex(), TKisoButton::kNormal);
    // The normal look has no motion: the button stands where it was put, by the anchor the
    // motion gave it.
    EXPECT_EQ(button.GetScreenLeft(), 96);
}

// A particle track makes an emitter of its picture and motion whose parameter record moves along
// the track (the bases with their easings, the rest linearly); a fire track makes a fire of the
// track's buffer size and power.
TEST_F(FilmSeekTest, ParticleAndFireTracksShowTheirEffects) {
    files_["flake.brm"] = testing::CellStrip({0xFFFFFF}, 4, 4);
    auto particle = std::make_unique<TParticleFrameList>();
    particle->Length = 11;
    particle->ImageFile = "flake.brm";
    particle->MotionType = PM_FLUFF;
    particle->PreRun = 300;
    // interval base, interval range, x base start, y base start, x base end, y base end, x range,
    // y range.
    particle->Params = {100, 200, 0, 50, 10, 20, 110, 220, 5, 6, 25, 26};
    particle->Reals = {0.5, 1, 1, 1.5, 3, 3};
    particle->StartValues = {0, 0, 320, 240};
    particle->EndValues = {0, 0, 320, 240};
    auto fire = std::make_unique<TFireFrameList>();
    fire->Length = 11;
    fire->StartValues = {30, 40, 64, 48};
    fire->EndValues = {30, 40, 64, 48};
    fire->StartBufferWidth = fire->EndBufferWidth = 64;
    fire->StartBufferHeight = fire->EndBufferHeight = 48;
    fire->Power = 90;
    TFilmManager film;
    film.SetBaseList(list_.get(), "cine");
    film.AddTrack(std::move(particle));
    film.AddTrack(std::move(fire));
    film.Resolve();
    film.Seek(5);
    auto* emitter = dynamic_cast<TKisoParticle*>(list_->FindComponent("cine_track0"));
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(GetStr(*emitter, PR_SOURCE), "flake.brm");  // a film read from no folder
    EXPECT_EQ(GetInt(*emitter, PR_PARTMOTION), PM_FLUFF);
    EXPECT_EQ(GetInt(*emitter, PR_INDEX), 300);
    EXPECT_NEAR(double(GetPropertyById(*emitter, PR_PARAM2).f), 1 + 2.0 * 5 / 11, 1e-12);
    const std::optional<TKisoParticleParam>& param = emitter->Param();
    ASSERT_TRUE(param.has_value());
    EXPECT_EQ(param->interval_base, 150);
    EXPECT_EQ(param->interval_range, 25);
    EXPECT_EQ(param->x_base, 60);
    EXPECT_EQ(param->y_base, 120);
    EXPECT_EQ(param->x_range, 15);
    EXPECT_EQ(param->y_range, 16);
    auto* flames = dynamic_cast<TKisoFire*>(list_->FindComponent("cine_track1"));
    ASSERT_NE(flames, nullptr);
    EXPECT_EQ(GetInt(*flames, PR_ORIGWIDTH), 64);
    EXPECT_EQ(GetInt(*flames, PR_POWER), 90);
    EXPECT_EQ(flames->Left(), 30);
}

// An emitter whose source is a motion shares it among its particles: each shows the frame of its
// own age, placed from where it stands, and goes when the motion has shown its last frame.
TEST_F(FilmSeekTest, MotionParticlesEachPlayTheMotionAtTheirOwnAge) {
    AddMotion("pics\\walk.kmt", 10, 200);
    auto& emitter = Make<TKisoParticle>(LT_PARTICLE, "sparks");
    emitter.SetWidth(320);
    emitter.SetHeight(240);
    SetInt(emitter, PR_PARTMOTION, PM_FLUFF);  // P0 = P1 = 0: the formula keeps them still
    emitter.SetParam(TKisoParticleParam{100, 50, 0, 0, 48, 0});
    SetStr(emitter, PR_SOURCE, "pics\\walk.kmt");
    ASSERT_NE(emitter.Motion(), nullptr);
    std::vector<int32_t> first;
    for (int i = 0; i < 4; ++i) {
        Frame(16);
        first.push_back(emitter.Particles().front()->GetScreenLeft());
    }
    // 0, 16, 32, 48 ms old: film frames 0, 1, 2, 3 of a walk from 100 to 200 in ten frames. A
    // particle takes its centre as anchor when it starts, before any picture has a size.
    EXPECT_EQ(first, (std::vector<int32_t>{100, 111, 122, 133}));
    ASSERT_EQ(emitter.Particles().size(), 2u);
    EXPECT_EQ(emitter.Particles().back()->GetScreenLeft(), 100) << "the younger one starts over";
    EXPECT_EQ(GetInt(emitter, PR_PLAYING), 1);
    const int32_t oldest = emitter.Particles().front()->Handle();
    for (int i = 0; i < 7; ++i)
        Frame(16);
    EXPECT_EQ(list_->Resolve(oldest), nullptr) << "past the last frame";
    EXPECT_EQ(GetInt(emitter, PR_PLAYING), 0);
}

}  // namespace
}  // namespace kiso
