// Writes the starting corpus of every fuzz target into OUT/<target>/, made by
// the test fixture makers and the program's own writers: KV2 files by our
// writer over libavcodec DV frames, AVI files by libavformat and our RIFF
// layouts, the XML header, INI, sheet and results documents by their writers.
#include "fuzz_support.h"

#include "capture_file/avi_handler.h"
#include "capture_file/xml_header.h"
#include "fixtures/avi_fixtures.h"
#include "fixtures/kv_fixtures.h"
#include "marathon/marathon_sheet.h"
#include "platform/ini_profile.h"
#include "results_output/result_xml.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// out_dir is set once by main from its only argument, and every Put writes below it; written
// counts the files Put made for the closing summary.
QString out_dir;
int written = 0;

// Put makes OUT/target if needed and writes the bytes as `name`, replacing any file already there.
// A failed open or a short write prints the path and ends the whole program with status 1.
void Put(const char* target, const QString& name, const QByteArray& bytes) {
  const QString dir = out_dir + QLatin1Char('/') + QLatin1String(target);
  QDir().mkpath(dir);
  QFile f(dir + QLatin1Char('/') + name);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "qm_fuzz_seeds: cannot write %s\n", qPrintable(f.fileName()));
    std::exit(1);
  }
  ++written;
}

// From copies a vector of bytes into a QByteArray of the same length.
QByteArray From(const std::vector<uint8_t>& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Read returns the whole file. A file that will not open ends the program with status 1, because
// every seed taken from a fixture needs that fixture on disk.
QByteArray Read(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "qm_fuzz_seeds: fixture %s was not written\n", qPrintable(path));
    std::exit(1);
  }
  return f.readAll();
}

// Work puts the fixture files in the scratch folder, not in the output. Its first call also
// installs the quiet dialogs and points HOME and the XDG folders into that folder.
QString Work(const QString& name) {
  return qmfuzz::Scratch() + QLatin1Char('/') + name;
}

// Each format uses one working path (seed.kv2, seed.vdv, seed.dv, seed.avi). Each maker overwrites
// that path, and Read takes its bytes at once, so every Put has to come before the next maker
// writes the same path.
void Capture_Seeds() {
  // KV2 by our writer: one stream and two, a frame count never written, and
  // a small head assembled by hand around the smallest header text.
  const QString kv = Work(QStringLiteral("seed.kv2"));
  qmtest::KV2_Options one;
  one.frames = 2;
  qmtest::Make_KV2(kv, one);
  const QByteArray kv_bytes = Read(kv);
  Put("fuzz_open_kv", QStringLiteral("kv2_two_frames"), kv_bytes);
  {
    // The handler opens the two-frame KV2 file and gives its header text as a seed for the header
    // target. If Open_File fails, that seed is left out. The handler's scope ends before the next
    // Make_KV2 overwrites the file.
    qm::cls_AVI_handler h;
    if (h.Open_File(kv)) {
      Put("fuzz_xml_header", QStringLiteral("kv2_header"), h.XML_header().XML_string().toLatin1());
      h.Close_File();
    }
  }
  qmtest::KV2_Options two;
  two.frames = 1;
  two.streams = 2;
  two.frame_count = false;
  two.lap_count = 3;
  two.bias = -20;
  qmtest::Make_KV2(kv, two);
  Put("fuzz_open_kv", QStringLiteral("kv2_two_streams_no_count"), Read(kv));

  const QByteArray minimal = qmtest::Minimal_KV_XML(1, 1, 990000);
  Put("fuzz_xml_header", QStringLiteral("minimal"), minimal);
  // small_head is the header text's size plus 120; for a text of 300 bytes it is 420.
  const int32_t small_head = 20 + static_cast<int32_t>(minimal.size()) + 100;
  qmtest::Make_KV_Raw(kv, minimal, small_head, static_cast<int32_t>(minimal.size()), {});
  Put("fuzz_open_kv", QStringLiteral("kv_small_head_no_frames"), Read(kv));
  qmtest::Make_KV_Raw(kv, minimal, small_head, static_cast<int32_t>(minimal.size()),
                      {qmtest::DV_Frame(false, 1)});
  Put("fuzz_open_kv", QStringLiteral("kv_small_head_one_frame"), Read(kv));

  // VDV, the current and the earlier layout.
  const QString vdv = Work(QStringLiteral("seed.vdv"));
  qmtest::Make_VDV(vdv, 1, 2);
  Put("fuzz_open_vdv", QStringLiteral("vdv_two_streams"), Read(vdv));
  qmtest::Old_VDV_Options old;
  old.frames = 1;
  old.partial_bytes = 500;
  qmtest::Make_Old_VDV(vdv, old);
  Put("fuzz_open_vdv", QStringLiteral("old_vdv_cut"), Read(vdv));
  qmtest::Make_VDV(vdv, 0, 1);
  Put("fuzz_open_vdv", QStringLiteral("vdv_no_frames"), Read(vdv));

  // Raw DV, PAL and NTSC.
  const QString dv = Work(QStringLiteral("seed.dv"));
  qmtest::Make_Raw_DV(dv, 1, false);
  Put("fuzz_open_dv", QStringLiteral("pal"), Read(dv));
  qmtest::Make_Raw_DV(dv, 1, true);
  Put("fuzz_open_dv", QStringLiteral("ntsc"), Read(dv));

  // AVI: libavformat's, and each layout of ours with DV frames for the
  // capture file and with small payloads for the chunk walk.
  const QString avi = Work(QStringLiteral("seed.avi"));
  // If Write_Lavf_AVI returns false, the "lavf" seed is skipped, and the program neither reports
  // it nor stops.
  if (qmfix::Write_Lavf_AVI(avi, {qmfix::DV_Frame(false, 1)}, false, true))
    Put("fuzz_open_avi", QStringLiteral("lavf"), Read(avi));
  const struct {
    qmfix::AVI_Layout layout;
    const char* name;
  } layouts[] = {{qmfix::AVI_Layout::Relative, "relative"},
                 {qmfix::AVI_Layout::Gstreamer, "gstreamer"},
                 {qmfix::AVI_Layout::Dvgrab_Type1, "dvgrab1"},
                 {qmfix::AVI_Layout::Dvgrab_Type2, "dvgrab2"}};
  // Each layout gives three seeds. The first has two DV frames and the minimal header text, for
  // fuzz_open_avi. The second and third are the same small file (payloads of 24 and 17 bytes, 8
  // audio bytes, a JUNK chunk before the movie list), written to both targets. The recipe r is
  // reused, so the small file keeps its layout and KVXM entry.
  for (const auto& l : layouts) {
    qmfix::AVI_Recipe r;
    r.layout = l.layout;
    r.frames = {qmfix::DV_Frame(false, 2)};
    r.kvxm = {{minimal}};
    Put("fuzz_open_avi", QString::fromLatin1(l.name), From(qmfix::Write_AVI(r).bytes));
    r.frames = {qmfix::Bytes(24, 0x11), qmfix::Bytes(17, 0x22)};
    r.audio_bytes = 8;
    r.before_movi = {{"JUNK", qmfix::Bytes(12, 0)}};
    // Small ones for the capture file too: its AVI walk runs far faster on them.
    const QByteArray small = From(qmfix::Write_AVI(r).bytes);
    Put("fuzz_avi_chunks", QString::fromLatin1(l.name), small);
    Put("fuzz_open_avi", QString::fromLatin1(l.name) + QStringLiteral("_small"), small);
  }
  // The KVXM entry's second value is the text's size plus 101, and a four-byte LIST chunk follows
  // idx1. This seed goes only to the chunk walk.
  qmfix::AVI_Recipe odd;
  odd.frames = {qmfix::Bytes(9, 0x33)};
  odd.kvxm = {{minimal, static_cast<uint32_t>(minimal.size() + 101)}};
  odd.after_idx1 = {{"LIST", qmfix::Bytes(4, 'x'), false}};
  Put("fuzz_avi_chunks", QStringLiteral("odd_kvxm"), From(qmfix::Write_AVI(odd).bytes));
}

// Every origin field is a fixed value rather than one read from the machine or its clock, and the
// header is made from these alone.
void Header_Seeds() {
  qm::Cls_XML_header x;
  qm::Cls_XML_header::Header_Origin origin;
  origin.created = QDateTime(QDate(2024, 6, 1), QTime(9, 30, 0));
  origin.computer = QStringLiteral("finish-pc");
  origin.program = QStringLiteral("Quaymark");
  origin.major = QStringLiteral("1");
  origin.minor = QStringLiteral("0");
  origin.revision = QStringLiteral("0");
  origin.os_version = QStringLiteral("Linux");
  x.Create_Header(origin);
  Put("fuzz_xml_header", QStringLiteral("created"), x.XML_string().toLatin1());
}

void Ini_Seeds() {
  const QString ini = Work(QStringLiteral("seed.ini"));
  // Ini_Write edits an existing file and keeps its other lines, so the file is removed first; the
  // seed then holds only the six keys below.
  QFile::remove(ini);
  const char* const lines[][3] = {{"Canoe", "export_folder", "/home/finish/Results"},
                                  {"Canoe", "expformat", "2"},
                                  {"Canoe", "fo_data_folder", "/media/fo, office"},
                                  {"Settings", "windowpos", "120,80,1024,768"},
                                  {"Lanes", "timingcorrection", "-40"},
                                  {"Goalline", "x1", "361"}};
  for (const auto& l : lines)
    qm::Ini_Write(ini, QLatin1String(l[0]), QLatin1String(l[1]), QString::fromUtf8(l[2]));
  const QByteArray text = Read(ini);
  Put("fuzz_ini", QStringLiteral("settings"), text);
  // The second seed adds a comment line at the front and turns every LF into CRLF, so both line
  // endings and a comment are in the corpus.
  QByteArray crlf = "; written on the finish PC\n" + text;
  crlf.replace("\n", "\r\n");
  Put("fuzz_ini", QStringLiteral("settings_crlf"), crlf);
}

// The sheet is filled the way an operator would fill it. Each heat and name setter is followed by
// its LostFocus handler, with a host that has no capture file. Data_Folder and Sheet_Path are set
// before Create_Marathon_file.
void Marathon_Seeds() {
  qmfuzz::No_Main host;
  qm::Marathon_Sheet sheet(host);
  sheet.Data_Folder = qmfuzz::Scratch();
  sheet.Sheet_Path = Work(QStringLiteral("marathon.xml"));
  sheet.Create_Marathon_file();
  sheet.Set_Text_racename(QStringLiteral("Fixture Marathon \u00e5"));
  const char* const classes[][3] = {{"101", "K1 men", "09:30:00"}, {"102", "C1 women", "09:45:30"}};
  for (int row = 0; row < 2; ++row) {
    sheet.Set_Text_heat(row, QLatin1String(classes[row][0]));
    sheet.Text_heat_LostFocus(row);
    sheet.Set_Text_heat_name(row, QLatin1String(classes[row][1]));
    sheet.Text_heat_name_LostFocus(row);
    sheet.Set_Text_start(row, QLatin1String(classes[row][2]));
  }
  sheet.Text_start_MouseDown(1, true);
  Put("fuzz_marathon_sheet", QStringLiteral("sheet"), Read(sheet.Sheet_Path));

  // The results document is built node by node, and Serialize writes it to XML_Filename, which is
  // then read back as the seed. One competitor has a file path and a frame text; the other has
  // empty strings, so both filled and empty fields appear.
  qm::Class_Quaymark_result_XML results;
  results.Initialize_DOM();
  results.XML_Filename(Work(QStringLiteral("QuaymarkMarathon_Temp.xml")));
  results.RaceType(QStringLiteral("marathon"));
  results.EventName(QStringLiteral("Fixture Marathon"));
  results.Create_Heat_node(QStringLiteral("101"), QStringLiteral("K1 men"),
                           QStringLiteral("09:30:00"));
  results.Create_Result_Node(QStringLiteral("101"));
  results.Create_Competitor_Node(QStringLiteral("101"), QStringLiteral("7"),
                                 QStringLiteral("01:02:03,44"), QString(), QString(),
                                 QStringLiteral("/data/heat1.kv2"), QStringLiteral("0042"));
  results.Create_Competitor_Node(QStringLiteral("101"), QStringLiteral("12"),
                                 QStringLiteral("01:05:00,04"), QString(), QString(), QString(),
                                 QString());
  results.Serialize();
  Put("fuzz_marathon_results", QStringLiteral("results"), Read(results.XML_Filename()));
}

void Start_List_Seeds() {
  // A result office's event file with quoted commas, a comment, blanks
  // before competitor lines and names beyond ASCII, in UTF-8 and Latin-1;
  // and a people file.
  const QString evt = QStringLiteral(
      "; Sj\u00f6\u00e5 Regatta\r\n"
      "12,1,1,\"Men K1 200m, Final A\",,\r\n"
      ",101,3,Nilsson,\u00c5ke,\"Kanot, Sj\u00f6\u00e5\"\r\n"
      " ,102,5,\"O\"\"Brien\",Sean,IRL\r\n"
      "12,1,2,Men K1 200m Final B\r\n"
      ",201,3,Berg,Ola,NOR\r\n"
      "7,2,,Women C1 500m\r\n");
  // Every character beyond ASCII in the event text exists in Latin-1, so the Latin-1 copy keeps
  // the same text in other bytes. The people file spells its one such character as a raw Latin-1
  // byte.
  Put("fuzz_startlist", QStringLiteral("evt_utf8"), evt.toUtf8());
  Put("fuzz_startlist", QStringLiteral("evt_latin1"), evt.toLatin1());
  Put("fuzz_startlist", QStringLiteral("ppl"),
      QByteArrayLiteral("; people\r\n101,Nilsson,\"\xC5ke, Per\",Kanot\r\n102,Berg,Ola,NOR\r\n"));
}

}  // namespace

// main needs exactly one argument, the output folder, and returns 2 otherwise. Each seed group
// writes its own targets, and the closing line reports how many files Put wrote.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm_fuzz_seeds OUT_FOLDER\n");
    return 2;
  }
  out_dir = QString::fromLocal8Bit(argv[1]);
  Capture_Seeds();
  Header_Seeds();
  Ini_Seeds();
  Marathon_Seeds();
  Start_List_Seeds();
  std::printf("qm_fuzz_seeds: %d seeds in %s\n", written, argv[1]);
  return 0;
}
