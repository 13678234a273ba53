// "Associate_kv2" from the Specials menu against the real xdg-mime, with the
// user's folders and the system's data folders in the test's own place.
#include "fixtures/kv_fixtures.h"
#include "main_window_support.h"
#include "platform/desktop_integration.h"
#include "platform/trace.h"
#include "shell/startup.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>

#include <utility>
#include <vector>

namespace qmtest {
namespace {

// The three MIME types that Associate_kv2 claims. Each must end up with quaymark.desktop as its
// default.
const QStringList Types = {"application/x-quaymark-kv2", "application/x-quaymark-kv1",
                           "application/x-quaymark-vdv"};

class Association : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    // Each variable is saved with whether it was set at all, since unset and set-to-empty differ
    // and TearDown must restore the exact state.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH",
                             "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
      saved_.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
    // No desktop session: xdg-mime keeps the choice in mimeapps.list.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
      qunsetenv(name);
    // Three private folders: user config holds mimeapps.list, user data holds the user's entries
    // and MIME database, and system data holds the system's entries and defaults.
    ASSERT_TRUE(QDir().mkpath(Tmp("config")));
    ASSERT_TRUE(QDir().mkpath(Tmp("data")));
    ASSERT_TRUE(QDir().mkpath(Tmp("system")));
    qputenv("XDG_CONFIG_HOME", Tmp("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", Tmp("data").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", Tmp("system").toLocal8Bit());
    // The real xdg-mime must be on the PATH at setup. Later tests may replace PATH, which TearDown
    // restores.
    ASSERT_FALSE(QStandardPaths::findExecutable("xdg-mime").isEmpty())
        << "xdg-utils is not installed (scripts/install-deps.sh)";
    // Trace lines are captured into traced, and the previous tap is kept so TearDown can put it
    // back.
    saved_tap_ = qm::Set_Trace_Tap([this](const QString& line) { traced << line; });
  }
  void TearDown() override {
    qm::Set_Trace_Tap(std::move(saved_tap_));
    // Variables that were set get their old value back; those that were not set are removed again.
    for (const auto& [name, was_set, value] : saved_)
      if (was_set)
        qputenv(name, value);
      else
        qunsetenv(name);
    Main_Window_Test::TearDown();
  }

  void Click_Associate() {
    // Ctrl held while a menu opens shows "Specials".
    Key_Press(w->Slider_play, Qt::Key_Control);
    ASSERT_TRUE(Open_Menu(w, w->menu_help));
    w->menu_help->hide();
    Key_Release(w->Slider_play, Qt::Key_Control);
    // The dialog log is cleared, so only Associate's own message is compared.
    dialogs.Clear();
    ASSERT_TRUE(Click_Menu(w, w->menu_specials, QStringLiteral("Associate_kv2")));
  }

  // What the user's store answers, asked as another program would.
  static QString Xdg_Mime(const QStringList& args) {
    QProcess p;
    p.start("xdg-mime", args);
    // Waits up to 30 seconds. A timeout yields a marker that matches no expected answer, so the
    // test fails instead of hanging.
    if (!p.waitForFinished(30000)) return "(no answer)";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

  static void Write_File(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }

  QString Startup_Check() {
    traced.clear();
    qm::Check_Association();
    // Only trace lines that mention "association" are kept, joined with '|'. A single line
    // therefore compares as-is, e.g. "kv2 association = other.desktop".
    return traced.filter("association").join('|').trimmed();
  }

  QStringList traced;

 private:
  // The name, the was-set flag and the old value of each saved variable.
  std::vector<std::tuple<const char*, bool, QByteArray>> saved_;
  qm::Trace_Tap saved_tap_;
};

TEST_F(Association, MakesThisProgramTheUsersDefaultAndSaysSo) {
  struct Case {
    const char* name;
    bool installed;  // the package's entry and types in a system data folder
  };
  for (const Case c : {Case{"run from the build folder", false}, Case{"installed", true}}) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty folders, so files from the first case cannot leak into the
    // second.
    for (const char* folder : {"config", "data", "system"}) {
      ASSERT_TRUE(QDir(Tmp(folder)).removeRecursively());
      ASSERT_TRUE(QDir().mkpath(Tmp(folder)));
    }
    // Another program is the system's choice for KV2 files.
    ASSERT_TRUE(QDir().mkpath(Tmp("system/applications")));
    Write_File(Tmp("system/applications/other.desktop"),
               "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\n"
               "MimeType=application/x-quaymark-kv2;\n");
    // other.desktop is the system default for kv2 before the click, which is why the first startup
    // check names it.
    Write_File(Tmp("system/applications/defaults.list"),
               "[Default Applications]\napplication/x-quaymark-kv2=other.desktop\n");
    if (c.installed) {
      ASSERT_TRUE(QDir().mkpath(Tmp("system/mime/packages")));
      Write_File(Tmp("system/applications/quaymark.desktop"), qm::Desktop_Entry_Text());
      // The installed entry's Exec names the program on the PATH.
      ASSERT_TRUE(QDir().mkpath(Tmp("bin")));
      QFile::remove(Tmp("bin/quaymark"));
      // A symlink to the built program, under the name used by the installed entry's Exec. PATH is
      // prepended so that name finds it first.
      ASSERT_TRUE(QFile::link(QM_QUAYMARK, Tmp("bin/quaymark")));
      qputenv("PATH", (Tmp("bin") + ":").toLocal8Bit() + qgetenv("PATH"));
      Write_File(Tmp("system/mime/packages/quaymark.xml"), qm::Mime_Package_Text());
    }
    EXPECT_EQ(Startup_Check(), "kv2 association = other.desktop");

    Click_Associate();
    EXPECT_EQ(dialogs.Texts(),
              QStringList{"Associated the file extension .kv2 with this application!\r\n\r\n"
                          "quaymark.desktop now opens application/x-quaymark-kv2, "
                          "application/x-quaymark-kv1, application/x-quaymark-vdv for this user."});
    // Each of the three types is queried through xdg-mime, as another program would ask.
    for (const QString& type : Types)
      EXPECT_EQ(Xdg_Mime({"query", "default", type}), "quaymark.desktop") << type.toStdString();
    QFile list(Tmp("config/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains("application/x-quaymark-kv2=quaymark.desktop"));
    EXPECT_EQ(Startup_Check(), "kv2 association = quaymark.desktop");

    const QString user_entry = Tmp("data/applications/quaymark.desktop");
    if (c.installed) {
      // The system's entry serves; a copy of the user's own would outlive
      // the package.
      EXPECT_FALSE(QFileInfo::exists(user_entry));
      EXPECT_FALSE(QFileInfo::exists(Tmp("data/mime/packages/quaymark.xml")));
    } else {
      QFile entry(user_entry);
      ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
      // When run from the build folder, the user's entry quotes the absolute path of the running
      // program and passes %f.
      EXPECT_TRUE(entry.readAll().contains(
          "\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\" %f\n"));
      // The user's MIME database knows a KV2 file by its bytes alone.
      const QString heat = Tmp("heat_without_suffix");
      // The heat has no suffix, so xdg-mime can classify it only by content, through the user's
      // MIME database.
      Make_KV2(heat, {});
      EXPECT_EQ(Xdg_Mime({"query", "filetype", heat}), "application/x-quaymark-kv2");
    }
    Expect_No_Reports();
  }
}

TEST_F(Association, WithoutXdgMimeNothingIsCalledDone) {
  ASSERT_TRUE(QDir().mkpath(Tmp("no-tools")));
  // PATH holds only an empty folder, so xdg-mime cannot be found. The failure message follows, no
  // mimeapps.list is written, and the startup check reports none.
  qputenv("PATH", Tmp("no-tools").toLocal8Bit());
  Click_Associate();
  EXPECT_EQ(dialogs.Texts(),
            QStringList{"The capture files were not associated: xdg-mime did not make "
                        "quaymark.desktop the default program of application/x-quaymark-kv2, "
                        "application/x-quaymark-kv1, application/x-quaymark-vdv."});
  EXPECT_FALSE(QFileInfo::exists(Tmp("config/mimeapps.list")));
  EXPECT_EQ(Startup_Check(), "kv2 association = none");
  Expect_No_Reports();
}

}  // namespace
}  // namespace qmtest
