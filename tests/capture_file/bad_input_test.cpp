// Bad capture files as an operator meets them through qmtool: every row is a
// file made by our own writers (KV2 by the capture-file object, AVI by
// libavformat or our RIFF writer) and then damaged. A refused file gives a
// message that names it and says in words what is wrong, exit status 1, and
// leaves every byte of its folder as it was; a file that must still open
// opens and takes a result.
#include "fixtures/avi_fixtures.h"
#include "fixtures/kv_fixtures.h"
#include "support/run_program.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using qmtest::Bytes;

// Every entry under `folder` (hidden ones too): its name, kind, size, time
// of change and content. Files of more than 16 MiB give their first and last
// MiB, which with the size and time is enough to see a write.
QByteArray Folder_Print(const QString& folder) {
  QByteArray out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  QStringList names;
  while (it.hasNext()) names << it.next();
  names.sort();
  for (const QString& n : names) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(n);
    if (::lstat(native.constData(), &st) != 0) continue;
    out += native + ' ' + QByteArray::number(st.st_mode) + ' ' + QByteArray::number(st.st_size) +
           ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ';
    if (!S_ISREG(st.st_mode)) continue;
    QFile f(n);
    if (!f.open(QIODevice::ReadOnly)) continue;
    QCryptographicHash h(QCryptographicHash::Sha256);
    constexpr qint64 MiB = 1 << 20;
    if (st.st_size <= 16 * MiB) {
      h.addData(f.readAll());
    } else {
      h.addData(f.read(MiB));
      f.seek(st.st_size - MiB);
      h.addData(f.read(MiB));
    }
    out += h.result().toHex() + '\n';
  }
  return out;
}

class Bad_Input_Test : public qmtest::Test {
 protected:
  // Our KV2 file of three frames, nine lanes, heat "H1".
  const Bytes& Good_KV2() {
    if (kv2_.empty()) {
      const qmtest::KV2_Written w = qmtest::Make_KV2(Tmp("source.kv2"), {});
      EXPECT_TRUE(w.ok);
      kv2_ = qmtest::Load_Bytes(w.path);
      QFile::remove(w.path);
    }
    return kv2_;
  }
  // Its XML header text, as stored.
  QByteArray Good_XML() {
    const Bytes& b = Good_KV2();
    return QByteArray(reinterpret_cast<const char*>(b.data()) + 20, qm::Get_LE32(b.data() + 12));
  }
  // libavformat's AVI of three DV frames with our header in a KVXM chunk.
  Bytes Good_AVI(const QString& scratch) {
    std::vector<Bytes> frames;
    for (int k = 0; k < 3; ++k) frames.push_back(qmtest::DV_Frame(false, k + 1));
    EXPECT_TRUE(qmfix::Write_Lavf_AVI(scratch, frames, false, true));
    // Room for the header to grow when a result is written back.
    EXPECT_GT(qmfix::Add_KVXM_Chunk(scratch, Good_XML(), uint32_t(Good_XML().size() + 4000)), 0);
    Bytes b = qmtest::Load_Bytes(scratch);
    QFile::remove(scratch);
    return b;
  }
  // The KV2 file with one text of its XML header replaced; the stored XML
  // length follows the new text.
  Bytes KV2_With(const QByteArray& from, const QByteArray& to) {
    QByteArray xml = Good_XML();
    EXPECT_TRUE(xml.contains(from)) << from.toStdString();
    xml.replace(from, to);
    Bytes b = Good_KV2();
    std::fill(b.begin() + 20, b.begin() + 20 + 32767, uint8_t(0));
    std::copy(xml.begin(), xml.end(), b.begin() + 20);
    qm::Put_LE32(b.data() + 12, static_cast<int32_t>(xml.size()));
    return b;
  }
  static Bytes With_LE32(Bytes b, size_t at, int32_t v) {
    qm::Put_LE32(b.data() + at, v);
    return b;
  }
  static Bytes Cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
  }
  // 1-based line and column of byte `at` of the XML text.
  static std::pair<int, int> Line_Column(const QByteArray& xml, qsizetype at) {
    const QByteArray before = xml.left(at);
    return {int(before.count('\n')) + 1, int(at - (before.lastIndexOf('\n') + 1)) + 1};
  }

 private:
  Bytes kv2_;
};

enum class Outcome {
  Refused,        // both commands fail with the message; nothing changes
  Opens,          // info shows it, set-result stores the result
  Writes_Refused  // info shows it, set-result fails with the message; nothing changes
};

struct Row {
  QString name;
  QString file;  // inside the row's own folder
  std::function<void(const QString& path)> make;
  Outcome outcome;
  QStringList words;   // besides the file's path, each in the message
  QString named = {};  // added to the path when the message names another file
};

bool Has_Words(const QString& err, const QStringList& words) {
  for (const QString& w : words)
    if (!err.contains(w, Qt::CaseInsensitive)) return false;
  return true;
}

TEST_F(Bad_Input_Test, EveryBadFileGetsAClearMessageAndStaysAsItWas) {
  const Bytes kv2 = Good_KV2();
  const QByteArray xml = Good_XML();
  const Bytes avi = Good_AVI(Tmp("source.avi"));
  const auto save = [](const Bytes& b) {
    return [b](const QString& p) { ASSERT_TRUE(qmtest::Save_Bytes(p, b)); };
  };
  const QStringList xml_words = {QStringLiteral("cannot be read as XML"), QStringLiteral("line"),
                                 QStringLiteral("column")};
  const qsizetype event_end = xml.indexOf("</event_name>");
  ASSERT_GT(event_end, 0);
  const qsizetype heat1_at = xml.indexOf("<heat_record id=\"1\">");
  const QByteArray heat1 = xml.mid(heat1_at, xml.indexOf("<heat_record id=\"2\">") - heat1_at);
  ASSERT_GT(heat1_at, 0);

  // The AVI's idx1 chunk and its avih header, found in what libavformat wrote.
  const QByteArray avi_text(reinterpret_cast<const char*>(avi.data()), qsizetype(avi.size()));
  const qsizetype idx1 = avi_text.lastIndexOf("idx1");
  ASSERT_GT(idx1, 0);

  // A KVXM chunk of odd size without its pad byte, straight before "movi".
  qmfix::AVI_Recipe odd;
  for (int k = 0; k < 3; ++k) odd.frames.push_back(qmtest::DV_Frame(false, k + 1));
  odd.before_movi.push_back({"KVXM", qmfix::KVXM_Payload(xml, uint32_t(xml.size() + 4001)), false});
  const Bytes odd_kvxm = qmfix::Write_AVI(odd).bytes;
  ASSERT_EQ((xml.size() + 4001) % 2, 1);

  const QString text_bytes = QStringLiteral("These are the results of the regatta, not a film.\n");

  std::vector<Row> rows = {
      {"missing file", "heat.kv2", [](const QString&) {}, Outcome::Refused, {"does not exist"}},
      {"a folder",
       "heat.kv2",
       [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); },
       Outcome::Refused,
       {"is a folder"}},
      {"a FIFO",
       "heat.kv2",
       [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0); },
       Outcome::Refused,
       {"not a regular file"}},
      {"a symlink loop",
       "heat.kv2",
       [](const QString& p) {
         const QString other = QFileInfo(p).path() + QStringLiteral("/other.kv2");
         ASSERT_TRUE(QFile::link(other, p));
         ASSERT_TRUE(QFile::link(p, other));
       },
       Outcome::Refused,
       {"symbolic links"}},
      {"0 streams",
       "heat.kv2",
       save(KV2_With("<num_streams>1<", "<num_streams>0<")),
       Outcome::Refused,
       {"no video stream"}},
      {"6 streams",
       "heat.kv2",
       save(KV2_With("<num_streams>1<", "<num_streams>6<")),
       Outcome::Refused,
       {"6 video streams", "at most 5"}},
      {"XML not well formed", "heat.kv2", save(KV2_With("</event_name>", "</event_nam>")),
       Outcome::Refused, xml_words},
      {"XML cut short", "heat.kv2", save(With_LE32(kv2, 12, int32_t(event_end))), Outcome::Refused,
       xml_words},
      {"bytes that are not XML", "heat.kv2",
       [&](const QString& p) {
         Bytes b = kv2;
         for (int k = 0; k < 40; ++k) b[size_t(20 + k)] = k % 2 ? uint8_t(0x80 + k) : '<';
         ASSERT_TRUE(qmtest::Save_Bytes(p, b));
       },
       Outcome::Refused, xml_words},
      {"XML length zero", "heat.kv2", save(With_LE32(kv2, 12, 0)), Outcome::Refused, xml_words},
      {"num_lanes not a number",
       "heat.kv2",
       save(KV2_With("<num_lanes>9<", "<num_lanes>nine<")),
       Outcome::Writes_Refused,
       {"Could not read", "lane settings"}},
      {"goal-line coordinate not a number",
       "heat.kv2",
       save(KV2_With("<goal_x_1>", "<goal_x_1>x")),
       Outcome::Writes_Refused,
       {"Could not read", "goal line"}},
      {"heat record missing",
       "heat.kv2",
       save(KV2_With(heat1, {})),
       Outcome::Writes_Refused,
       {"Could not read", "heat"}},
      {"num_frames beyond 16 bits",
       "heat.kv2",
       save(KV2_With("<num_frames>3<", "<num_frames>70000<")),
       Outcome::Refused,
       {"frame count", "70000"}},
      {"num_frames negative",
       "heat.kv2",
       save(KV2_With("<num_frames>3<", "<num_frames>-5<")),
       Outcome::Refused,
       {"frame count", "-5"}},
      // Frames lost from the end of a copy: the ones there are still timed.
      {"num_frames larger than the file holds",
       "heat.kv2",
       save(KV2_With("<num_frames>3<", "<num_frames>30<")),
       Outcome::Opens,
       {}},
      {"empty file", "heat.kv2", save({}), Outcome::Refused, {"Invalid file length"}},
      {"cut at 10 bytes",
       "heat.kv2",
       save(Cut(kv2, 10)),
       Outcome::Refused,
       {"Invalid file length"}},
      {"cut at 20 bytes",
       "heat.kv2",
       save(Cut(kv2, 20)),
       Outcome::Refused,
       {"Invalid file length"}},
      {"cut at 1000 bytes",
       "heat.kv2",
       save(Cut(kv2, 1000)),
       Outcome::Refused,
       {"Header length outside the file"}},
      {"cut inside the XML text",
       "heat.kv2",
       save(Cut(kv2, size_t(20 + event_end))),
       Outcome::Refused,
       {"Header length outside the file"}},
      {"header length bigger than the file",
       "heat.kv2",
       save(With_LE32(kv2, 4, int32_t(kv2.size() + 1))),
       Outcome::Refused,
       {"Header length outside the file"}},
      {"header length negative",
       "heat.kv2",
       save(With_LE32(kv2, 4, -100005)),
       Outcome::Refused,
       {"Header length outside the file"}},
      {"header length zero",
       "heat.kv2",
       save(With_LE32(kv2, 4, 0)),
       Outcome::Refused,
       {"Header length outside the file"}},
      {"XML length bigger than the file",
       "heat.kv2",
       save(With_LE32(kv2, 12, int32_t(kv2.size() + 1))),
       Outcome::Refused,
       {"XML length outside the header"}},
      {"XML length negative",
       "heat.kv2",
       save(With_LE32(kv2, 12, -1)),
       Outcome::Refused,
       {"XML length outside the header"}},
      {"2 GiB + 1 byte sparse file",
       "heat.kv2",
       [&](const QString& p) {
         ASSERT_TRUE(qmtest::Save_Bytes(p, kv2));
         ASSERT_EQ(::truncate(QFile::encodeName(p).constData(), (int64_t(1) << 31) + 1), 0);
       },
       Outcome::Refused,
       {"File too large"}},
      {"a name with spaces, quotes and non-ASCII letters",
       QStringLiteral("Heat 3 \"final\" 'B' \u00c5re \u00f6st \u0141\u00f3d\u017a.kv2"),
       save(kv2),
       Outcome::Opens,
       {}},
      {"the suffix in capitals", "HEAT.KV2", save(kv2), Outcome::Opens, {}},
      {"a read-only folder", "heat.kv2", save(kv2), Outcome::Opens, {}},
      {"AVI of 100 bytes",
       "heat.avi",
       save(Cut(avi, 100)),
       Outcome::Refused,
       {"not a whole AVI file"}},
      {"a text file named .avi",
       "heat.avi",
       [&](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         for (int k = 0; k < 10; ++k) f.write(text_bytes.toLatin1());
       },
       Outcome::Refused,
       {"not an AVI file"}},
      {"AVI whose idx1 size is 0xFFFFFFF0",
       "heat.avi",
       save(With_LE32(avi, size_t(idx1 + 4), int32_t(0xFFFFFFF0u))),
       Outcome::Refused,
       {"AVI index", "4294967280"}},
      {"a KVXM chunk of odd size without its pad byte",
       "heat.avi",
       save(odd_kvxm),
       Outcome::Opens,
       {}},
      {"an AVI whose journal file cannot be made",
       "heat.avi",
       [&](const QString& p) {
         ASSERT_TRUE(qmtest::Save_Bytes(p, avi));
         ASSERT_TRUE(QDir().mkdir(p + QStringLiteral(".qmjournal")));
       },
       Outcome::Writes_Refused,
       {"journal"},
       QStringLiteral(".qmjournal")},
  };

  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name.toStdString());
    const QString folder = Tmp(QString::number(i));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QLatin1Char('/') + r.file;
    r.make(path);
    if (r.name == QLatin1String("a read-only folder")) {
      ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    }
    const QString named = r.named.isEmpty() ? path : path + r.named;
    const QByteArray before = Folder_Print(folder);

    const qmtest::Run_Result info = qmtest::Qmtool({QStringLiteral("info"), path});
    const qmtest::Run_Result set = qmtest::Qmtool(
        {QStringLiteral("set-result"), path, QStringLiteral("--lane"), QStringLiteral("1"),
         QStringLiteral("--field"), QStringLiteral("2"), QStringLiteral("--yes")});
    const QString info_err = QString::fromUtf8(info.err), set_err = QString::fromUtf8(set.err);
    switch (r.outcome) {
      case Outcome::Refused:
        EXPECT_EQ(info.status, 1) << info_err.toStdString();
        EXPECT_TRUE(info_err.contains(named)) << info_err.toStdString();
        EXPECT_TRUE(Has_Words(info_err, r.words)) << info_err.toStdString();
        [[fallthrough]];
      case Outcome::Writes_Refused:
        if (r.outcome == Outcome::Writes_Refused) {
          EXPECT_EQ(info.status, 0) << info_err.toStdString();
          EXPECT_TRUE(info.out.contains("num_frames")) << info.out.toStdString();
        }
        EXPECT_EQ(set.status, 1) << set_err.toStdString();
        EXPECT_TRUE(set_err.contains(named)) << set_err.toStdString();
        EXPECT_TRUE(Has_Words(set_err, r.words)) << set_err.toStdString();
        EXPECT_EQ(Folder_Print(folder), before);
        break;
      case Outcome::Opens:
        EXPECT_EQ(info.status, 0) << info_err.toStdString();
        EXPECT_TRUE(info_err.isEmpty()) << info_err.toStdString();
        EXPECT_EQ(set.status, 0) << set_err.toStdString();
        EXPECT_NE(Folder_Print(folder), before);  // the result went into the file
        break;
    }
    // The XML rows give the place of the fault as pugixml found it.
    if (r.words == xml_words && r.name != QLatin1String("XML length zero")) {
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("line (\\d+), column (\\d+)")).match(info_err);
      EXPECT_TRUE(m.hasMatch()) << info_err.toStdString();
      const int line = m.captured(1).toInt(), column = m.captured(2).toInt();
      if (r.name == QLatin1String("XML not well formed")) {
        // On the line of the damaged end tag, at or after its start.
        const auto [l, c] = Line_Column(xml, event_end);
        EXPECT_EQ(line, l);
        EXPECT_GE(column, c);
      } else if (r.name == QLatin1String("bytes that are not XML")) {
        EXPECT_EQ(line, 1);
      } else {
        EXPECT_EQ(line, Line_Column(xml, event_end).first);
      }
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
  }
}

// Root reads any file, so only another user sees this row.
TEST_F(Bad_Input_Test, AnUnreadableFileIsNamedAndLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const QString path = Tmp("heat.kv2");
  ASSERT_TRUE(qmtest::Save_Bytes(path, Good_KV2()));
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
  const QByteArray before = Folder_Print(tmp.path());
  for (const QStringList& args :
       {QStringList{QStringLiteral("info"), path},
        QStringList{QStringLiteral("set-result"), path, QStringLiteral("--lane"),
                    QStringLiteral("1"), QStringLiteral("--field"), QStringLiteral("2"),
                    QStringLiteral("--yes")}}) {
    const qmtest::Run_Result r = qmtest::Qmtool(args);
    const QString err = QString::fromUtf8(r.err);
    EXPECT_EQ(r.status, 1) << err.toStdString();
    EXPECT_TRUE(err.contains(path)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Permission denied"))) << err.toStdString();
  }
  EXPECT_EQ(Folder_Print(tmp.path()), before);
}

}  // namespace
