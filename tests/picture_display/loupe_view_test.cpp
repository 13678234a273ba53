// The loupe's arithmetic: the magnified square at the picture's edge, the
// goal line's point under the pointer, and the square around it.
#include "picture_display/loupe_view.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A 3 x 2 picture of six colours; the loupe starts one pixel above and left
// of it, twice magnified, so its first block row and column lie outside.
TEST(Loupe_View, Magnifies_Into_Exact_Blocks_And_Leaves_Outside_The_Picture_Black) {
  const std::map<char, QRgb> colour{{'A', qRgb(250, 10, 10)},  {'B', qRgb(10, 250, 10)},
                                    {'C', qRgb(10, 10, 250)},  {'D', qRgb(250, 250, 10)},
                                    {'E', qRgb(10, 250, 250)}, {'F', qRgb(250, 10, 250)},
                                    {'k', qRgb(0, 0, 0)}};
  QImage picture(3, 2, QImage::Format_BGR888);
  const char* rows[] = {"ABC", "DEF"};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.setPixel(x, y, colour.at(rows[y][x]));
  const std::string want[] = {"kkkkkkkk", "kkkkkkkk", "kkAABBCC",
                              "kkAABBCC", "kkDDEEFF", "kkDDEEFF"};

  qm::Loupe_Geometry g{QPoint(-1, -1), 2, QSize(8, 6)};
  QImage out(1, 1, QImage::Format_RGB32);  // replaced: wrong size and format
  qm::Magnify(picture, g, out);
  ASSERT_EQ(out.size(), QSize(8, 6));
  ASSERT_EQ(out.format(), QImage::Format_BGR888);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out.pixel(x, y), colour.at(want[y][x])) << x << "," << y;

  // Moved one pixel right and down: the picture's first row and column fill
  // the top-left block.
  g.origin = QPoint(0, 0);
  qm::Magnify(picture, g, out);
  EXPECT_EQ(out.pixel(0, 0), colour.at('A'));
  EXPECT_EQ(out.pixel(5, 3), colour.at('F'));
  EXPECT_EQ(out.pixel(6, 0), colour.at('k'));
  EXPECT_EQ(out.pixel(0, 4), colour.at('k'));
}

TEST(Loupe_View, Centres_On_The_Goal_Line_Point_Nearest_The_Pointer) {
  const struct {
    std::array<int16_t, 4> goal;
    QPointF pointer, on_line;
  } cases[] = {
      {{20, 410, 560, 410}, {60, 300}, {60, 410}},  // level line
      {{0, 0, 10, 10}, {10, 0}, {5, 5}},            // slanted
      {{0, 0, 10, 10}, {30, 10}, {20, 20}},         // beyond the end: the line goes on
      {{7, 7, 7, 7}, {3, 4}, {3, 4}},               // no line: the pointer itself
  };
  for (const auto& c : cases) {
    const QPointF p = qm::Goal_Line_Point(c.goal, c.pointer);
    EXPECT_NEAR(p.x(), c.on_line.x(), 1e-9) << c.pointer.x();
    EXPECT_NEAR(p.y(), c.on_line.y(), 1e-9) << c.pointer.x();
  }
  // 480 loupe pixels at 8x hold 60 picture pixels; the one under the centre
  // is the 31st of each row and column.
  const qm::Loupe_Geometry g = qm::Loupe_Around({60.7, 410.2}, 8, {480, 480});
  EXPECT_EQ(g.origin, QPoint(30, 380));
  EXPECT_EQ(g.To_Picture({240, 240}), QPointF(60, 410));
  EXPECT_EQ(g.To_Loupe({60.5, 410.25}), QPointF(244, 242));
}

}  // namespace
