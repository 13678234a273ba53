/*
 * Shows a file's properties text in a scrolling, unwrapped text box with OK and Print buttons. The
 * text arrives with CR LF line ends and is shown with LF. Print turns it back to CR LF and hands
 * it to the replaceable print member, inside a trap.
 */
#include "shell/ui/form_properties.h"

#include "platform/failure.h"
#include "results_output/ui/print_window.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::ui {

Form_properties::Form_properties(const QString& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Quaymark File properties"));
  Text_properties = new QPlainTextEdit(this);
  Text_properties->setAccessibleName(QStringLiteral("File properties"));
  Text_properties->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text_properties->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text_properties->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QString shown = text;
  // CR LF pairs become single LF line ends for the editor.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Text_properties->setPlainText(shown);
  Cmd_OK = new QPushButton(QStringLiteral("OK"), this);
  Cmd_print = new QPushButton(QStringLiteral("Print"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Cmd_OK);
  buttons->addWidget(Cmd_print);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text_properties);
  layout->addLayout(buttons);
  resize(640, 420);
  // The default printer function; a caller can put another one in print.
  print = [](const QString& t) { Print_Text(t, QStringLiteral("Quaymark File properties")); };
  connect(Cmd_OK, &QPushButton::clicked, this, &QDialog::close);
  connect(Cmd_print, &QPushButton::clicked, this, [this] { Cmd_print_Click(); });
  Cmd_OK->setDefault(true);
  Cmd_OK->setFocus();
}

void Form_properties::Cmd_print_Click() {
  Trapped(Where_Form("Cmd_print_Click", "Form_properties"), [&] {
    QString t = Text_properties->toPlainText();
    // Back to CR LF before printing, so "a\nb" is printed as "a\r\nb", with the line ends the text
    // arrived with.
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    print(t);
  });
  // Focus goes back to OK after the trapped print, whether it worked or not.
  Cmd_OK->setFocus();
}

}  // namespace qm::ui
