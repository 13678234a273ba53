// Every writer of the program with each of its file calls failing (full
// disk, I/O error, permission) and with the process stopped in its place:
// the files hold the old or the new content, a failure names the file with
// the right number, and nothing is said done that was not.
#include "capture_file/avi_handler.h"
#include "capture_file/avi_handler_detail.h"
#include "capture_file/kv_convert.h"
#include "capture_file/xml_header.h"
#include "fixtures/avi_fixtures.h"
#include "fixtures/kv_fixtures.h"
#include "platform/app_globals.h"
#include "platform/date_time.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "results_output/results_export.h"
#include "results_output/test_heat.h"
#include "shell/file_opening.h"
#include "support/fault_sweep.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <cerrno>

namespace qmtest {
namespace {

class Writer_Faults : public Test {
 protected:
  void TearDown() override {
    qm::Fault_Disarm();
    Test::TearDown();
  }
  QString Folder(const QString& name) {
    QDir().mkpath(Tmp(name));
    return Tmp(name);
  }
  Sweep_Figures Run(const Sweep_Op& op) { return Sweep(op, reports, dialogs); }

  // The header write of an open capture file, journal and all; reopening
  // replays or drops whatever a stop left behind.
  Sweep_Op Header_Op(const QString& name, const QString& path) {
    const Bytes original = Load_Bytes(path);
    const QString journal = qm::Sidecar_Journal_Path(path);
    Sweep_Op op;
    op.name = name;
    op.prepare = [=] {
      Save_Bytes(path, original);
      QFile::remove(journal);
    };
    op.run = [=] {
      qm::cls_AVI_handler h;
      if (!h.Open_File(path)) return false;
      h.XML_header().Set_Event_name(QStringLiteral("Renamed under faults"));
      return h.Write_XML_header();
    };
    // The header as the next open reads it (the write stamps the time, so
    // bytes differ from run to run), the frames, and any journal left.
    op.state = [=] {
      File_State s;
      {
        qm::cls_AVI_handler h;
        s[QStringLiteral("opens")] = h.Open_File(path) ? "yes" : "no";
        s[QStringLiteral("event")] = h.Event_name().toUtf8();
        s[QStringLiteral("frames")] = QByteArray::number(h.num_frames());
      }
      const Bytes now = Load_Bytes(path);
      s[QStringLiteral("tail")] = QByteArray(reinterpret_cast<const char*>(now.data()) + 100000,
                                             static_cast<qsizetype>(now.size()) - 100000);
      s[journal] = State_Of({journal})[journal];
      return s;
    };
    op.named = {path};
    return op;
  }
};

TEST_F(Writer_Faults, HeaderWriteBack) {
  const QByteArray xml = Minimal_KV_XML(1, 1, 4000);
  const int32_t xml_len = static_cast<int32_t>(xml.size());
  // The journal record in the head's filler.
  const QString in_file = Folder("kv") + "/in_file.kv2";
  Make_KV_Raw(in_file, xml, 100005, xml_len, {DV_Frame(false, 3)});
  // A head too short for it: the journal file beside the capture file.
  const QString beside = Folder("kv_short") + "/short_head.kv2";
  Make_KV_Raw(beside, xml, 20 + xml_len + 500, xml_len, {DV_Frame(false, 3)});
  // AVI: always the journal file.
  const QString avi = Folder("avi") + "/heat.avi";
  qmfix::AVI_Recipe recipe;
  recipe.frames = {DV_Frame(false, 1), DV_Frame(false, 2)};
  recipe.kvxm.push_back({Minimal_KV_XML(1, 2, 5000), 4096});
  qmfix::Save(avi, qmfix::Write_AVI(recipe).bytes);

  Run(Header_Op("KV header, journal in the file", in_file));
  Run(Header_Op("KV header, journal file", beside));
  Run(Header_Op("AVI header, journal file", avi));
}

TEST_F(Writer_Faults, JournalReplayAndRemovalOnOpen) {
  // A whole journal file left by a stop after its record: opening replays
  // it into the file and removes it.
  const QByteArray xml = Minimal_KV_XML(1, 1, 4000);
  const int32_t xml_len = static_cast<int32_t>(xml.size());
  const QString path = Folder("replay") + "/short_head.kv2";
  Make_KV_Raw(path, xml, 20 + xml_len + 500, xml_len, {DV_Frame(false, 3)});
  const Bytes original = Load_Bytes(path);
  const QString journal = qm::Sidecar_Journal_Path(path);
  {
    // The record written, the header not yet: the write's own stop point.
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    h.XML_header().Set_Event_name(QStringLiteral("From the journal"));
    // Record, sync, magic, sync, folder sync: then the header text fails.
    qm::Fault_Fail_At(6, EIO);
    EXPECT_FALSE(h.Write_XML_header());
    qm::Fault_Disarm();
  }
  ASSERT_TRUE(QFile::exists(journal));
  ASSERT_EQ(Load_Bytes(path), original);
  const Bytes pending = Load_Bytes(journal);
  reports.clear();
  const auto as_bytes = [](const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
  };
  // The whole journal, or none: anything else could not be replayed.
  const auto journal_state = [=] {
    if (!QFile::exists(journal)) return QByteArray("whole or gone");
    const Bytes now = Load_Bytes(journal);
    return now == pending ? QByteArray("whole or gone") : as_bytes(now);
  };
  Sweep_Op op;
  op.name = "Opening replays and removes the journal";
  op.prepare = [=] {
    Save_Bytes(path, original);
    Save_Bytes(journal, pending);
  };
  op.run = [=] {
    qm::cls_AVI_handler h;
    return h.Open_File(path) && h.Event_name() == QStringLiteral("From the journal");
  };
  // The capture file's own bytes as any reader finds them (old, or the
  // header replayed), then what the next open makes of them.
  op.state = [=] {
    File_State s;
    s[path] = as_bytes(Load_Bytes(path));
    s[QStringLiteral("journal")] = journal_state();
    {
      qm::cls_AVI_handler h;
      s[QStringLiteral("opens")] = h.Open_File(path) ? "yes" : "no";
      s[QStringLiteral("event")] = h.Event_name().toUtf8();
    }
    s[QStringLiteral("journal after opening")] = journal_state();
    return s;
  };
  op.named = {path};
  // Writes to a file already open for writing meet no permission check; a
  // refused open has its own message ("Permission denied!").
  op.errors = {ENOSPC, EIO};
  const Sweep_Figures f = Run(op);
  EXPECT_GT(f.stop_old, 0);
  EXPECT_GT(f.stop_new, 0);
}

TEST_F(Writer_Faults, ResultExports) {
  const qm::Fixed_Now at(QDateTime(QDate(2012, 6, 9), QTime(11, 0, 0)));
  const QString folder = Folder("export");
  const qm::Heat_Facts facts = Regatta_Facts(Tmp("heat12.kv2"), QStringLiteral("12"));
  const qm::Result_Rows old_rows =
      Ranked_Rows({{3, 82450}, {5, 83020}}, 0, QStringLiteral("12"), QStringLiteral("12-06-09"));
  const qm::Result_Rows new_rows = Ranked_Rows({{3, 82450}, {5, 83020}, {6, 124000}}, 0,
                                               QStringLiteral("12"), QStringLiteral("12-06-09"));
  for (const qm::Export_Format format : {qm::Export_Format::CSV, qm::Export_Format::XML}) {
    qm::Results_Export x;
    x.Export_folder = folder;
    x.Opt_exp_format = format;
    ASSERT_TRUE(x.Cmd_export_Click(false, facts, old_rows));
    const QString target = x.Last_export_file;
    const QByteArray old_bytes = State_Of({target})[target];
    Sweep_Op op;
    op.name = format == qm::Export_Format::CSV ? "CSV export" : "XML export";
    op.prepare = [=] {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(old_bytes);
    };
    op.run = [&, format] {
      qm::Results_Export e;
      e.Export_folder = folder;
      e.Opt_exp_format = format;
      return e.Cmd_export_Click(false, facts, new_rows);
    };
    op.state = [=] { return State_Of({target}); };
    op.named = {target};
    Run(op);
  }
}

TEST_F(Writer_Faults, IniProfile) {
  const QString ini = Folder("ini") + "/Quaymark.ini";
  qm::app().Ini_Path = ini;
  Sweep_Op op;
  op.name = "INI profile";
  op.prepare = [=] {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Canoe]\nexpformat=1\n");
  };
  op.run = [] { return qm::Write_Ini_String("Canoe", "expformat", "2"); };
  op.state = [=] { return State_Of({ini}); };
  op.named = {ini};
  // The profile's message gives the system's number; a full disk reads as
  // everywhere else.
  op.number = [](int e, qm::File_Call) { return e == ENOSPC ? int(qm::Err_Disk_Full) : e; };
  Run(op);
}

TEST_F(Writer_Faults, ConvertFile) {
  const qm::Fixed_Now at(QDateTime(QDate(2012, 5, 4), QTime(15, 0, 0)));
  const QString folder = Folder("convert");
  const QString vdv = folder + "/heat12.vdv";
  Old_VDV_Options o;
  Make_Old_VDV(vdv, o);
  const QString kv2 = folder + "/heat12.kv2";
  Sweep_Op op;
  op.name = "Convert file";
  op.prepare = [=] {
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
      if (f != QStringLiteral("heat12.vdv")) QFile::remove(folder + "/" + f);
  };
  op.run = [=] { return qm::Convert_VDV_File(vdv).ok; };
  // A converted file must open. (A stop leaves the hidden temporary file;
  // the next conversion of the same file removes it.)
  op.state = [=] {
    File_State s = State_Of({kv2});
    if (QFile::exists(kv2)) {
      qm::cls_AVI_handler h;
      s[QStringLiteral("opens")] = h.Open_File(kv2) ? "yes" : "no";
    }
    return s;
  };
  // The file being written is named: the new file, under its hidden name
  // until it is whole.
  op.named = {QStringLiteral("heat12.kv2")};
  Run(op);
}

TEST_F(Writer_Faults, RenameFile) {
  const QString folder = Folder("rename");
  const QString from = folder + "/heat.kv2";
  const QString to = folder + "/final A.kv2";
  Make_KV2(from, {});
  const Bytes original = Load_Bytes(from);
  Sweep_Op op;
  op.name = "Rename File";
  op.prepare = [=] {
    QFile::remove(to);
    Save_Bytes(from, original);
  };
  op.run = [&] {
    qm::Kanot_Core core;
    core.Handle_Open_File(from);
    if (!core.File_Is_Open()) return false;
    dialogs.Input_With(to);
    const size_t before = reports.size();
    core.item_rename_file_Click();
    return reports.size() == before;
  };
  op.state = [=] { return State_Of({from, to}); };
  op.named = {from};
  Run(op);
}

}  // namespace
}  // namespace qmtest
