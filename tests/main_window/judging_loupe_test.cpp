// The judging loupe, driven as the operator drives it: opened from the "File"
// menu with the mouse, the pointer moved over the main picture, keys pressed
// in the loupe, fields stepped with the main window's slider keys.
#include "main_window_support.h"

#include "picture_display/field_render.h"
#include "picture_display/picture_surface.h"
#include "picture_display/ui/judging_loupe.h"
#include "platform/app_globals.h"
#include "shell/ui/key_state.h"
#include "support/ini_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

#include <memory>
#include <vector>

namespace qmtest {
namespace {

using qm::ui::Judging_Loupe;

// The fixture's rotated heat: goal line from (20, 410) to (560, 410), lane 1's
// marker at (60, 400). Pointing at (60, 300) puts the goal line's pixel
// (60, 410) in the loupe's middle block.
const QPoint Pointer(60, 300);
const QPoint Centre(60, 410);
constexpr int Goal_Y = 410;
constexpr int Goal_X1 = 20;

// The loupe's top-left picture pixel at that magnification.
QPoint Origin(int factor) {
  const int cells = Judging_Loupe::View_Size / factor;
  return Centre - QPoint(cells / 2, cells / 2);
}

class Loupe_Window : public Test {
 protected:
  void SetUp() override {
    Test::SetUp();
    ASSERT_TRUE(qmtest::Ensure_Ini_File());
    qm::ui::Key_State::Instance().Clear();
    heat = Tmp("heat_1.kv2");
    ASSERT_TRUE(Write_Heat(heat, recipe));
  }
  void TearDown() override {
    Stop();
    Test::TearDown();
  }
  // The windows made and started as the program starts them, the heat named
  // on the command line.
  void Start() {
    set = std::make_unique<qm::ui::Window_Set>();
    w = set->main.get();
    w->Intro_On_Activate = false;
    w->ask_printer = [] { return qm::Printer_Query{}; };
    w->core.player.hooks.sleep = [](uint32_t) {};
    ASSERT_TRUE(qm::ui::Start_Windows(*set, nullptr, heat));
    Settle();
    ASSERT_TRUE(w->core.File_Is_Open());
  }
  // The exit sequence's unloads.
  void Stop() {
    if (!set) return;
    for (qm::Loaded_Window* l : qm::Loaded_Windows()) l->Unload();
    set.reset();
    w = nullptr;
    loupe = nullptr;
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  void Open_Loupe() {
    ASSERT_TRUE(Click_Menu(w, w->menu_file, QStringLiteral("Judging loupe")));
    Settle();
    loupe = w->loupe;
    ASSERT_NE(loupe, nullptr);
    ASSERT_TRUE(loupe->isVisible());
  }
  // The pointer over the main picture, no button held.
  void Hover(QPoint at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), w->Picture_large->mapToGlobal(QPointF(at)),
                  Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->Picture_large, &e);
  }
  void Loupe_Key(Qt::Key key) { Key_Click(loupe->canvas, key); }
  // What the loupe shows on the screen.
  QImage Shown() {
    Settle();
    return loupe->canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The field as decoded, by a capture-file object of our own.
  QImage Field_Picture(int32_t field) {
    qm::cls_AVI_handler file;
    qm::Field_Renderer render{file, 1};
    EXPECT_TRUE(file.Open_File(heat));
    qm::Picture_Surface box(576, 720);
    render.Draw_field_3(field, box, 0, 1, true);
    return box.Image().convertToFormat(QImage::Format_RGB32);
  }
  // Loupe pixels that are not the picture pixel they magnify (black outside
  // the picture); `skip_row` left out.
  static int Mismatches(const QImage& shown, const QImage& field, int factor, int skip_row = -1) {
    const QPoint o = Origin(factor);
    int bad = 0;
    for (int ly = 0; ly < shown.height(); ++ly) {
      if (ly == skip_row) continue;
      for (int lx = 0; lx < shown.width(); ++lx) {
        const QPoint s = o + QPoint(lx / factor, ly / factor);
        const QRgb want = field.rect().contains(s) ? field.pixel(s) : qRgb(0, 0, 0);
        if (shown.pixel(lx, ly) != want) ++bad;
      }
    }
    return bad;
  }

  Heat_Recipe recipe;
  QString heat;
  std::unique_ptr<qm::ui::Window_Set> set;
  qm::ui::Frm_kanot_2* w = nullptr;
  Judging_Loupe* loupe = nullptr;
};

// Each picture pixel becomes an exact block of the magnification, taken from
// the field as decoded: where the main picture shows the lane marker and the
// goal line, the loupe shows the field under them.
TEST_F(Loupe_Window, Shows_The_Decoded_Field_In_Exact_Blocks_Without_The_Overlay) {
  Start();
  Open_Loupe();
  Hover(Pointer);
  Loupe_Key(Qt::Key_H);  // the hairline away: only field pixels remain
  const QImage field = Field_Picture(w->core.player.Slider_value);
  const QImage main = w->core.picture.Image().convertToFormat(QImage::Format_RGB32);
  const struct {
    Qt::Key key;
    int factor;
  } cases[] = {{Qt::Key_8, 8}, {Qt::Key_6, 16}, {Qt::Key_4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    Loupe_Key(c.key);
    EXPECT_EQ(loupe->Cmb_magnification->currentData().toInt(), c.factor);
    const QImage shown = Shown();
    ASSERT_EQ(shown.size(), QSize(Judging_Loupe::View_Size, Judging_Loupe::View_Size));
    EXPECT_EQ(Mismatches(shown, field, c.factor), 0);
    // The main picture has its overlay in this square (the marker at
    // (60, 400), the goal line); the loupe has none of its colours there.
    const QPoint o = Origin(c.factor);
    int overlay = 0, overlay_in_loupe = 0;
    for (int ly = 0; ly < shown.height(); ly += c.factor)
      for (int lx = 0; lx < shown.width(); lx += c.factor) {
        const QPoint s = o + QPoint(lx / c.factor, ly / c.factor);
        if (!field.rect().contains(s) || main.pixel(s) == field.pixel(s)) continue;
        ++overlay;
        if (shown.pixel(lx, ly) == main.pixel(s)) ++overlay_in_loupe;
      }
    EXPECT_GT(overlay, 20);
    EXPECT_EQ(overlay_in_loupe, 0);
  }
  Expect_No_Reports();
}

// The goal line is a 1-pixel hairline along its picture position; H hides it
// and shows it again, and the check box follows.
TEST_F(Loupe_Window, H_Hides_And_Shows_The_Goal_Line_Hairline) {
  Start();
  Open_Loupe();
  Hover(Pointer);
  const QImage field = Field_Picture(w->core.player.Slider_value);
  const int row = (Goal_Y - Origin(4).y()) * 4;
  const int first = (Goal_X1 - Origin(4).x()) * 4;
  auto hairline_pixels = [&](const QImage& shown) {
    int n = 0;
    for (int lx = first; lx < shown.width(); ++lx) n += shown.pixel(lx, row) == qRgb(0, 255, 255);
    return n;
  };
  const int length = Judging_Loupe::View_Size - first;
  QImage shown = Shown();
  EXPECT_EQ(hairline_pixels(shown), length);
  EXPECT_EQ(Mismatches(shown, field, 4, row), 0);  // one row wide, nothing else covered
  EXPECT_TRUE(loupe->Chk_goal_line->isChecked());

  Loupe_Key(Qt::Key_H);
  shown = Shown();
  EXPECT_EQ(Mismatches(shown, field, 4), 0);
  EXPECT_FALSE(loupe->Chk_goal_line->isChecked());

  Loupe_Key(Qt::Key_H);
  EXPECT_EQ(hairline_pixels(Shown()), length);
  EXPECT_TRUE(loupe->Chk_goal_line->isChecked());
  Expect_No_Reports();
}

// A step in the main window brings the new field into the loupe.
TEST_F(Loupe_Window, Follows_The_Field_The_Main_Window_Steps_To) {
  Start();
  Open_Loupe();
  Hover(Pointer);
  Loupe_Key(Qt::Key_H);
  const int32_t before = w->core.player.Slider_value;
  EXPECT_EQ(Mismatches(Shown(), Field_Picture(before), 4), 0);
  Key_Click(w->Slider_play, Qt::Key_Right);
  Key_Click(w->Slider_play, Qt::Key_Right);
  const int32_t after = w->core.player.Slider_value;
  ASSERT_EQ(after, before + 2);  // the next frame: the fixture's other picture
  ASSERT_GT(Mismatches(Field_Picture(after), Field_Picture(before), 1), 1000);
  EXPECT_EQ(loupe->Field(), after);
  EXPECT_EQ(Mismatches(Shown(), Field_Picture(after), 4), 0);
  // And the pointer: further along the goal line, another square.
  Hover(Pointer + QPoint(200, 0));
  const QImage moved = Shown();
  EXPECT_GT(Mismatches(moved, Field_Picture(after), 4), 1000);
  Expect_No_Reports();
}

// B held with a press gives the picture point under the press: the loupe
// pixel's block, and within the block its fraction.
TEST_F(Loupe_Window, B_And_A_Press_Mark_The_Picture_Point_Under_It) {
  Start();
  Open_Loupe();
  Hover(Pointer);
  std::vector<std::pair<int32_t, QPointF>> marks;
  loupe->on_bow_marked = [&](int32_t field, QPointF p) { marks.emplace_back(field, p); };
  const struct {
    Qt::Key key;
    QPoint loupe_pixel;
    QPointF picture_point;
  } cases[] = {
      {Qt::Key_4, {100, 240}, {25, 410}},  // origin (0, 350)
      {Qt::Key_4, {103, 243}, {25.75, 410.75}},
      {Qt::Key_8, {360, 200}, {75, 405}},  // origin (30, 380)
      {Qt::Key_8, {367, 207}, {75.875, 405.875}},
      {Qt::Key_6, {16, 32}, {46, 397}},  // origin (45, 395)
      {Qt::Key_6, {479, 479}, {74.9375, 424.9375}},
  };
  const int32_t field = w->core.player.Slider_value;
  for (const auto& c : cases) {
    Loupe_Key(c.key);
    // Without B the press marks nothing.
    Mouse_Click(loupe->canvas, Qt::LeftButton, c.loupe_pixel);
    EXPECT_TRUE(marks.empty());
    Key_Press(loupe->canvas, Qt::Key_B);
    Mouse_Click(loupe->canvas, Qt::LeftButton, c.loupe_pixel);
    Key_Release(loupe->canvas, Qt::Key_B);
    ASSERT_EQ(marks.size(), 1u) << c.loupe_pixel.x();
    EXPECT_EQ(marks[0].first, field);
    EXPECT_EQ(marks[0].second, c.picture_point) << c.loupe_pixel.x();
    marks.clear();
  }
  Expect_No_Reports();
}

// A proposal shows as a cross around the proposed point (the point itself
// left clear) with its text; taken away, the field is whole again.
TEST_F(Loupe_Window, Draws_The_Proposed_Bow_Point_And_Its_Text) {
  Start();
  Open_Loupe();
  Hover(Pointer);
  Loupe_Key(Qt::Key_H);
  Loupe_Key(Qt::Key_8);
  const QImage field = Field_Picture(w->core.player.Slider_value);
  const QRgb magenta = qRgb(255, 0, 255);
  loupe->Set_Proposal(QPointF(70, 400), QStringLiteral("00:12,345  residual 0.21 px"));
  QImage shown = Shown();
  const QPoint c((70 - 30) * 8, (400 - 380) * 8);
  for (const QPoint d : {QPoint(5, 0), QPoint(-5, 0), QPoint(0, 5), QPoint(0, -5)})
    EXPECT_EQ(shown.pixel(c + d), magenta) << d.x() << "," << d.y();
  EXPECT_NE(shown.pixel(c), magenta);
  int text = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 240; ++x) text += shown.pixel(x, y) == magenta;
  EXPECT_GT(text, 20);
  EXPECT_EQ(loupe->Lbl_proposal->text(), QStringLiteral("00:12,345  residual 0.21 px"));

  loupe->Set_Proposal(std::nullopt, QString());
  EXPECT_EQ(Mismatches(Shown(), field, 8), 0);
  EXPECT_TRUE(loupe->Lbl_proposal->text().isEmpty());
  Expect_No_Reports();
}

// Every control can be named by a screen reader, and the window opens where
// the operator left it.
TEST_F(Loupe_Window, Names_Its_Controls_And_Opens_Where_It_Was_Left) {
  Start();
  Open_Loupe();
  for (QWidget* c : loupe->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (c->focusPolicy() != Qt::NoFocus || c == loupe->Lbl_position || c == loupe->Lbl_proposal) {
      EXPECT_FALSE(c->accessibleName().isEmpty()) << c->metaObject()->className();
    }
  }
  const QPoint first = loupe->pos();
  const QPoint left = first == QPoint(30, 20) ? QPoint(40, 30) : QPoint(30, 20);
  loupe->move(left);
  Settle();
  Stop();
  Start();
  Open_Loupe();
  EXPECT_EQ(loupe->pos(), left);
  Expect_No_Reports();
}

// Help -> Keys names the loupe's keys beside the main window's.
TEST_F(Loupe_Window, Help_Keys_Lists_The_Loupe_Keys) {
  Start();
  ASSERT_TRUE(Click_Menu(w, w->menu_help, QStringLiteral("Keys")));
  auto* text = w->keys_window->findChild<QLabel*>(QStringLiteral("Lbl_keys"));
  ASSERT_NE(text, nullptr);
  for (const char* key : {"Ctrl+J", "Judging loupe", "4 / 8 / 6", "H (in the loupe)",
                          "B + left click (in the loupe)"})
    EXPECT_TRUE(text->text().contains(QString::fromUtf8(key).toHtmlEscaped())) << key;
}

}  // namespace
}  // namespace qmtest
