/*
 * A small dialog that marks a range of player fields and steps through it. Clicks on the two
 * read-only boxes copy the player's current field into them; "Export" then shows each field from
 * in-point to out-point in the player and builds one JPEG name per field, collected in
 * saved_names. The window's position is stored in twips on close or unload, and Window_Loaded and
 * Window_Unloaded bracket the dialog's life.
 */
#include "results_output/ui/frm_export.h"

#include "platform/failure.h"
#include "platform/settings.h"
#include "race_timing/lane_result.h"
#include "race_timing/race_session.h"
#include "shell/ui/window_place.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qm::ui {

namespace {
// The picture-saving routine of this program keeps nothing.
void Save_Jpeg(const QString& /*name*/) {}
}  // namespace

// Example: field 37 becomes "_0037.jpg". Numbers with more than four digits are kept whole,
// because the padding only sets a minimum width.
QString Export_Jpeg_Name(const QString& capture_file_name, int32_t field) {
  return QDir::homePath() + QStringLiteral("/temp/kanottest/") + QStringLiteral("Heat") +
         Heat_number_from_Filename(QFileInfo(capture_file_name).fileName()) + QStringLiteral("_") +
         QStringLiteral("%1").arg(field, 4, 10, QLatin1Char('0')) + QStringLiteral(".jpg");
}

Frm_export::Frm_export(Race_Player& player, QString capture_file_name, QWidget* parent)
    : QDialog(parent), player_(player), file_name_(std::move(capture_file_name)) {
  setWindowTitle(QStringLiteral("Export"));
  auto* form = new QFormLayout(this);
  Text_inpoint = new QLineEdit;
  Text_outpoint = new QLineEdit;
  Text_inpoint->setReadOnly(true);
  Text_outpoint->setReadOnly(true);
  // QLineEdit has no click signal, so presses on the boxes are caught in eventFilter.
  Text_inpoint->installEventFilter(this);
  Text_outpoint->installEventFilter(this);
  Cmd_export = new QPushButton(QStringLiteral("Export"));
  form->addRow(QStringLiteral("Inpoint"), Text_inpoint);
  form->addRow(QStringLiteral("Outpoint"), Text_outpoint);
  form->addRow(Cmd_export);
  connect(Cmd_export, &QPushButton::clicked, this, [this] { Cmd_export_Click(); });
  Place_Window(*this, Window_Name(), Beside(parent ? parent->window() : nullptr));
  Window_Loaded(this);
}

Frm_export::~Frm_export() {
  Window_Unloaded(this);
}

// Width and height are stored as 0, so only the position is kept. deleteLater defers the deletion
// until control returns to the event loop.
void Frm_export::Unload() {
  Store_Form_Pos(Window_Name(), x() * Twips_Per_Pixel, y() * Twips_Per_Pixel, 0, 0);
  hide();
  deleteLater();
}

void Frm_export::closeEvent(QCloseEvent* event) {
  Store_Form_Pos(Window_Name(), x() * Twips_Per_Pixel, y() * Twips_Per_Pixel, 0, 0);
  event->accept();
}

bool Frm_export::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (watched == Text_inpoint) Text_inpoint_Click();
    if (watched == Text_outpoint) Text_outpoint_Click();
  }
  // The press is not consumed, so the box still gets it.
  return QDialog::eventFilter(watched, event);
}

void Frm_export::Text_inpoint_Click() {
  Text_inpoint->setText(QString::number(player_.Current_Field()));
}

void Frm_export::Text_outpoint_Click() {
  Text_outpoint->setText(QString::number(player_.Current_Field()));
}

bool Frm_export::Cmd_export_Click() {
  return Trapped(Where_Form("Cmd_export_Click", "Frm_export"), false, [&] {
    // If either mark is missing, both the application and the player beep and nothing is stepped.
    if (Text_inpoint->text().isEmpty() || Text_outpoint->text().isEmpty()) {
      QApplication::beep();
      player_.Beep();
      return false;
    }
    const int32_t in = To_Int32(Text_inpoint->text());
    const int32_t out = To_Int32(Text_outpoint->text());
    saved_names.clear();
    // Example: in 10 and out 12 show fields 10, 11 and 12 and give three names. If in is greater
    // than out, the loop does not run, saved_names stays empty and the result is still true.
    for (int32_t f = in; f <= out; ++f) {
      player_.Show_Field(f);
      const QString name = Export_Jpeg_Name(file_name_, f);
      Save_Jpeg(name);
      saved_names << name;
      // Lets the player repaint each field and keeps the window responsive over a long range.
      QCoreApplication::processEvents();
    }
    return true;
  });
}

}  // namespace qm::ui
