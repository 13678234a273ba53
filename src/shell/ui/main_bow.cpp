// Frm_kanot_2: the bow marked with B + press, its proposed time and its end.
#include "picture_display/bow_timing.h"
#include "picture_display/ui/finish_strip_window.h"
#include "picture_display/ui/judging_loupe.h"
#include "platform/failure.h"
#include "race_timing/mill_time.h"
#include "shell/ui/main_window.h"

#include <QLabel>

namespace qm::ui {

namespace {
// The form name given with trapped failures.
constexpr const char* frm_kanot_2 = "frm_kanot_2";
}

void Frm_kanot_2::on_bow_marked(int32_t field, QPointF picture_point) {
  Trapped(Where_Form("Bow_Marked", frm_kanot_2), [&] {
    Race_Session& race = core.session;
    // Without an open file the mark is ignored.
    if (!core.file.File_open()) return;
    // The label and its session listener are made on the first mark only, so the listener is added
    // once.
    if (!Lbl_bow_proposal) {
      // Over the picture, so the window's layout stays as it is.
      Lbl_bow_proposal = new QLabel(Picture_large);
      Lbl_bow_proposal->setAccessibleName(QStringLiteral("Bow proposal"));
      Lbl_bow_proposal->setStyleSheet(
          QStringLiteral("background: rgba(0, 0, 0, 170); color: white; padding: 2px;"));
      Lbl_bow_proposal->move(4, 4);
      // The proposal's text goes once its lane's command took it or it was
      // dropped.
      race.on_changed.push_back([this] {
        // The "offer" property tells a proposal from a message. Only a proposal is hidden when the
        // session's offer goes; a message stays until the next mark.
        if (!core.session.bow_offer && Lbl_bow_proposal->property("offer").toBool()) {
          Lbl_bow_proposal->setProperty("offer", false);
          Lbl_bow_proposal->hide();
          // This also clears the proposal marker in the strip and in the loupe.
          Show_Bow_Proposal();
        }
      });
    }
    auto say = [&](const QString& text, bool offer) {
      Lbl_bow_proposal->setProperty("offer", offer);
      Lbl_bow_proposal->setText(text);
      Lbl_bow_proposal->adjustSize();
      Lbl_bow_proposal->show();
      Lbl_bow_proposal->raise();
    };
    // Any earlier offer is dropped, and its markers cleared, before the new mark is tracked.
    race.Discard_Bow_Offer();
    Show_Bow_Proposal();
    // Goal_line holds the line's two end points as x1, y1, x2, y2.
    const Bow_Line line{QPointF(race.Goal_line[0], race.Goal_line[1]),
                        QPointF(race.Goal_line[2], race.Goal_line[3])};
    int16_t lane = -1;
    std::pair<double, double> band;
    // The first marker whose band along the goal line holds the mark's position wins; markers with
    // no band are skipped.
    for (const Cls_lane& m : race.markers) {
      const auto b = Lane_Band(race.markers, m.Lane_number(), line);
      const double s = line.Along(picture_point);
      if (b && s >= b->first && s <= b->second) {
        lane = m.Lane_number();
        band = *b;
        break;
      }
    }
    if (lane < 0) {
      // An invalid line means the file has no goal line; otherwise the mark lies outside every
      // lane's band.
      say(line.Valid() ? QStringLiteral("The mark is in no lane's band.")
                       : QStringLiteral("The file has no goal line."),
          false);
      return;
    }
    // Fields are read from the open file's current stream as it is shown, rotated or not, at the
    // picture's size.
    Capture_Field_Source source(core.file.File_name(), core.Current_Stream(), core.Rotated_View(),
                                core.picture.Width(), core.picture.Height());
    const qm::Bow_Proposal p = Track_Bow(source, field, picture_point, line, band);
    if (!p.Ok()) {
      say(p.failure, false);
      return;
    }
    // The stored offer is what the lane's timing key takes and what Escape drops.
    race.Offer_Bow(lane, *p.working, p.goal_field);
    say(Bow_Proposal()->second, true);
    Show_Bow_Proposal();
  });
}

// Returns the offer's time with the text shown for it, or nothing when there is no offer. The
// residual has two decimals, so 0.456 px reads "0.46".
std::optional<std::pair<int32_t, QString>> Frm_kanot_2::Bow_Proposal() const {
  const auto& offer = core.session.bow_offer;
  if (!offer) return std::nullopt;
  const Lane_Working& w = offer->working;
  return std::pair{w.time_ms,
                   QStringLiteral("Lane %1: %2 (residual %3 px), its timing key stores it, "
                                  "Escape drops it")
                       .arg(offer->lane)
                       .arg(Display_Mill_Time(w.time_ms, false, 3).trimmed())
                       .arg(w.residual_px, 0, 'f', 2)};
}

void Frm_kanot_2::Show_Bow_Proposal() {
  const auto& offer = core.session.bow_offer;
  // Each view is updated only when it exists.
  if (finish_strip) {
    if (offer)
      finish_strip->Set_Proposal_Marker(offer->working.time_ms,
                                        QStringLiteral("lane %1").arg(offer->lane));
    else
      finish_strip->Set_Proposal_Marker(std::nullopt, QString());
  }
  if (loupe) {
    std::optional<QPointF> at;
    if (offer)
      for (const Working_Point& w : offer->working.points)
        if (w.field == core.player.Slider_value) at = QPointF(w.x, w.y);
    loupe->Set_Proposal(at, offer ? Bow_Proposal()->second : QString());
  }
}

}  // namespace qm::ui
