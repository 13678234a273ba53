/*
 * Fills the process-wide App_Globals once at start-up. It records the user folder, product and
 * version texts, host name, paths and a timing correction from the settings, and shows a message
 * box for each missing prerequisite. The XML check can be replaced through
 * Set_XML_Component_Check, and Reset_Globals_For_Test clears everything so that initialisation
 * runs again.
 */
#include "platform/app_globals.h"

#include "build_info.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/settings.h"
#include "platform/trace.h"
#include "platform/xml_document.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <unistd.h>

namespace qm {

namespace {
const char* const Module = "Module_canoe";

XML_Check& Xml_Check_Hook() {
  static XML_Check check;
  return check;
}

QString Host_Name() {
  char host[256] = {};
  // The buffer is zeroed and gethostname gets one byte less, so the name stays terminated even if
  // truncated; on failure the name is empty.
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return QString::fromLocal8Bit(host).left(255);
}
}  // namespace

App_Globals& app() {
  static App_Globals g;
  return g;
}

QString Product_Name_Text() {
  return QStringLiteral("Quaymark, Free version");
}

void Test_Compiled() {
  Trapped(Where_Module("Test_Compiled", Module), [] {
    // Runs on every call to Quaymark_Initialization, even when the globals are already set up.
    app().Trap_Errors = true;
    Trace_Text(QStringLiteral("Test_Compiled end"));
  });
}

QString Get_AppUserData_Folder() {
  return Trapped_Own(
      QString(),
      [] {
        // Built from the generic data folder, so that the name does not hang on
        // the application name a program happened to set.
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // On failure the result is a message text rather than a folder, and it ends up in
        // User_Folder and Ini_Path.
        if (base.isEmpty()) return QStringLiteral("An invalid folder ID was specified");
        const QString folder = base + QStringLiteral("/Quaymark");
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
          return QStringLiteral("The folder does not exist");
        return folder;
      },
      [](const Failure_Report&) { MsgBox(QStringLiteral("Error in AppuserData module")); });
}

bool XML_Component_Available() {
  // A check that has been installed replaces the parse test completely.
  if (Xml_Check_Hook()) return Xml_Check_Hook()();
  return Trapped_Own(
      false,
      [] {
        Xml_Document d;
        return d.Parse(QStringLiteral("<?xml version=\"1.0\"?><check a=\"1\">x</check>")).Ok() &&
               d.Select_Single_Node(QStringLiteral("/check[@a='1']")).Text() == QStringLiteral("x");
      },
      [](const Failure_Report&) {});
}

XML_Check Set_XML_Component_Check(XML_Check check) {
  XML_Check old = std::move(Xml_Check_Hook());
  Xml_Check_Hook() = std::move(check);
  // The old check is returned so that a caller can put it back.
  return old;
}

void Quaymark_Initialization() {
  Trapped(Where_Module("Quaymark_Initialization", Module), [] {
    Trace_Text(QStringLiteral("Quaymark_Initialization, begin"));
    Test_Compiled();
    App_Globals& g = app();
    // Later calls stop here, so the start tick and the paths keep their first values.
    if (g.Initialised) return;

    Line(10);
    g.Start_Tick = Tick_Count();
    g.User_Folder = Get_AppUserData_Folder();
    g.Product_Name = Product_Name_Text();
    g.Version_String = QStringLiteral("%1.%2.%3")
                           .arg(QM_VERSION_MAJOR)
                           .arg(QM_VERSION_MINOR)
                           .arg(QM_VERSION_PATCH);
    g.Build_Stamp = QStringLiteral(QM_BUILD_STAMP);

    Line(20);
    g.Computer_Name = Host_Name();
    Trace_Text(QStringLiteral("g_Computer_Name = ") + g.Computer_Name);
    g.System_Folder = QStringLiteral("/usr/lib");
    Trace_Text(QStringLiteral("g_System_Directory = ") + g.System_Folder);

    Line(30);
    g.Ini_Path = g.User_Folder + QStringLiteral("/Quaymark.ini");
    g.Data_Folder = QDir::homePath() + QStringLiteral("/Quaymark_Data");

    Line(40);
    if (!XML_Component_Available())
      MsgBox(QStringLiteral(
          "An important system file (pugixml) is missing in this Windows installation!"));

    Line(50);
    if (!QFileInfo(g.Ini_Path).isFile()) MsgBox(QStringLiteral("Quaymark.ini not found"));

    Line(60);
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    g.Application_Title =
        gui ? QGuiApplication::applicationDisplayName() : QCoreApplication::applicationName();
    g.Marathon_Sheet_Path = g.Data_Folder + QStringLiteral("/marathon.xml");
    g.Version_Text =
        g.Version_String + QStringLiteral(".EXE") + QStringLiteral(" cd: ") + g.Build_Stamp;

    Line(70);
    // No behaviour hangs on it; a value that is not a number counts as 0.
    bool ok = false;
    const int tc = Read_Ini_String(QStringLiteral("Settings"), QStringLiteral("timingcorrection"),
                                   QStringLiteral("0"))
                       .trimmed()
                       .toInt(&ok);
    // " 12 " reads as 12 after trimming; "abc" or an empty value gives 0.
    g.Timing_Correction = ok ? tc : 0;

    g.Initialised = true;
    Trace_Text(QStringLiteral("Quaymark_Initialization, begin"));
  });
}

void Reset_Globals_For_Test() {
  // Initialised returns to false, so the next Quaymark_Initialization sets up everything again.
  app() = App_Globals{};
}

}  // namespace qm
