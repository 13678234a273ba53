// Undo and redo of every change of the race data on a real KV2 file, and the
// audit trail each change, undo and redo leaves in the file.
#include "capture_file/audit_trail.h"
#include "capture_file/avi_handler.h"
#include "capture_file/xml_header.h"
#include "fixtures/kv_fixtures.h"
#include "race_timing/file_player.h"
#include "race_timing/mill_time.h"
#include "race_timing/race_session.h"
#include "race_timing/result_history.h"
#include "support/test_env.h"

#include <QFile>
#include <QRegularExpression>
#include <QUndoStack>

#include <functional>

namespace {

using qm::No_result;

// Each test opens a fresh KV2 file through Open and reads the header back from disk, so results
// are judged by what was stored, not by the session in memory.
class Undo_Test : public qmtest::Test {
 protected:
  qmtest::KV2_Written written;
  qmtest::KV2_Options options;
  std::unique_ptr<qm::cls_AVI_handler> file;
  std::unique_ptr<qm::Race_Session> race;
  std::unique_ptr<qm::File_Player> player;

  void SetUp() override {
    qmtest::Test::SetUp();
    options.frames = 8;
    options.lanes = 6;
    options.edit = [](qm::cls_AVI_handler& h) {
      // Places markers for lanes 1 to 6 at x = 100 + 30·k (130, 160 … 280) and y = 200, so the
      // marker case has a position to move from.
      for (int16_t k = 1; k <= 6; ++k) h.File_Lane_Pos(k, 100 + 30 * k, 200);
    };
  }
  void Open(const QString& name) {
    // The old session and player are released before the file is replaced, since the player was
    // constructed on *file and the session was opened with it.
    race.reset();
    player.reset();
    file = std::make_unique<qm::cls_AVI_handler>();
    race = std::make_unique<qm::Race_Session>();
    player = std::make_unique<qm::File_Player>(*file);
    // The case name prefix keeps each case's file apart in the temporary folder.
    written = qmtest::Make_KV2(Tmp(name + QStringLiteral("_Heat3_0001.kv2")), options);
    ASSERT_TRUE(written.ok);
    ASSERT_TRUE(qm::Open_For_Timing(written.path, *file, *race, *player));
  }
  // The header text on disk.
  QByteArray Header() const {
    QFile f(written.path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // The header length is read as a little-endian 32-bit value at offset 12 of the first 20
    // bytes, and the header text follows right after those 20 bytes.
    const QByteArray head = f.read(20);
    const int32_t len = qm::Get_LE32(reinterpret_cast<const uint8_t*>(head.constData()) + 12);
    return f.read(len);
  }
  // The header on disk less what every write changes (its update date) and
  // the trail: the race data as stored, lane records included.
  std::string Race_Data() const {
    QByteArray h = Header();
    static const QRegularExpression update(QStringLiteral("<update_date>[^<]*</update_date>"));
    // DotMatchesEverythingOption lets the pattern span the trail's many lines, and its trailing
    // CRLF goes with it, so two states with equal race data compare equal.
    static const QRegularExpression trail(
        QStringLiteral("<audit_trail[^>]*>.*</audit_trail>\\r\\n"),
        QRegularExpression::DotMatchesEverythingOption);
    QString s = QString::fromLatin1(h);
    s.remove(update);
    s.remove(trail);
    return s.toStdString();
  }
  std::string Lane_Record(int lane) const {
    const QByteArray h = Header();
    const qsizetype at = h.indexOf("<lane_record id=\"" + QByteArray::number(lane) + "\"");
    // Returns the bytes from the opening lane_record tag up to, not including, its closing tag; an
    // empty string if that lane has no record.
    return at < 0 ? std::string() : h.mid(at, h.indexOf("</lane_record>", at) - at).toStdString();
  }
  std::vector<qm::Audit_Entry> Trail_On_Disk() const {
    // A second handler opens the file anew, so only entries written to disk count;
    // Full_Audit_Trail also takes the path, so entries moved to the journal are included.
    qm::cls_AVI_handler again;
    EXPECT_TRUE(again.Open_File(written.path));
    return qm::Full_Audit_Trail(again.XML_header(), written.path);
  }
  void Time_Lane(int16_t lane, int32_t field, int32_t code = 0) {
    // Code 0 attaches a plain time; the cases pass Status_DSQ, Status_DNF or No_result instead.
    // Per the undo texts, field 5 reads 00:10,07 and field 7 reads 00:10,11.
    player->Show_Field(field);
    race->Attach_Time(lane, code, false);
  }
};

// One change per case: before lays down results the change acts on, and undo_text, item and lane
// are what the new command and its trail entry must show. A lane of -1 marks a heat-wide change.
struct Change_Case {
  const char* name;
  std::function<void()> before;  // results already there
  std::function<void()> change;
  const char* undo_text;
  const char* item;
  int lane;  // -1: heat-wide
};

TEST_F(Undo_Test, EveryChangeIsUndoneAndRedoneInTheFileWithItsTrail) {
  const std::vector<Change_Case> cases = {
      {"set", nullptr, [this] { Time_Lane(3, 5); }, "lane 3 time 00:10,07", "result", 3},
      {"override", [this] { Time_Lane(3, 5); },
       [this] {
         // A change over an existing result needs the scripted OK answer first; the same holds for
         // the status, clear and clear-all cases.
         dialogs.Answer_With(qm::Answer::OK);
         Time_Lane(3, 7);
       },
       "lane 3 time 00:10,11", "result", 3},
      {"status", [this] { Time_Lane(2, 5); },
       [this] {
         dialogs.Answer_With(qm::Answer::OK);
         Time_Lane(2, 5, qm::Status_DSQ);
       },
       "lane 2 DSQ", "result", 2},
      {"clear lane", [this] { Time_Lane(4, 6); },
       [this] {
         dialogs.Answer_With(qm::Answer::OK);
         Time_Lane(4, 6, No_result);
       },
       "lane 4 cleared", "result", 4},
      {"clear all",
       [this] {
         Time_Lane(1, 3);
         Time_Lane(5, 6);
       },
       [this] {
         dialogs.Answer_With(qm::Answer::OK);
         race->Clear_All_Results_Command();
       },
       "clear all results", "result", 1},
      {"correction", [this] { Time_Lane(1, 3); }, [this] { race->Set_Correction(-1500); },
       "start correction -00:01,50", "correction", -1},
      {"marker", nullptr,
       [this] {
         qm::Cls_lane& m = race->markers.Item(2);
         const QPoint from(m.X(), m.Y());
         // The marker is moved by +17 in x and -9 in y, and Move_Marker gets the old position so
         // the command has both values.
         m.Lane_pos_X(m.X() + 17);
         m.Lane_pos_Y(m.Y() - 9);
         race->Move_Marker(2, from);
       },
       "lane 2 marker moved", "marker", 2},
      {"goal line", nullptr,
       [this] {
         race->Move_Goal_Line({120, 40, 130, 500});
       },
       "goal line moved", "goal line", -1},
      {"heat ID", nullptr,
       [this] {
         dialogs.Input_With(QStringLiteral("Final A"));
         race->Set_heat_ID();
       },
       "heat ID \"Final A\"", "heat ID", -1},
  };
  for (const Change_Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Spaces become underscores, so "clear all" gets its own file, e.g. clear_all_Heat3_0001.kv2.
    Open(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
    if (c.before) c.before();
    QUndoStack& stack = race->Undo_Stack();
    // Depth and the stored data are taken after before() has run, because the results it lays down
    // may push their own commands.
    const int depth = stack.count();
    const std::string before = Race_Data();
    const size_t trail_before = Trail_On_Disk().size();

    c.change();
    ASSERT_EQ(stack.count(), depth + 1);
    EXPECT_EQ(stack.undoText(), QString::fromLatin1(c.undo_text));
    const std::string after = Race_Data();
    // Aborts the case if the change did not reach the file, since undo and redo could then not be
    // judged against it.
    ASSERT_NE(after, before);
    std::vector<qm::Audit_Entry> trail = Trail_On_Disk();
    ASSERT_GT(trail.size(), trail_before);
    const qm::Audit_Entry made = trail.back();
    EXPECT_EQ(made.item, QString::fromLatin1(c.item));
    // "clear all" touches several lanes, so its entry's lane is not checked even though the case
    // names lane 1.
    if (c.lane >= 0 && std::string(c.name) != "clear all") {
      EXPECT_EQ(made.lane, c.lane);
    }
    EXPECT_EQ(made.how, "menu");
    EXPECT_FALSE(made.user.isEmpty());
    EXPECT_FALSE(made.computer.isEmpty());
    EXPECT_NE(made.old_value, made.new_value);

    stack.undo();
    // Undo must give back the stored race data exactly, yet it adds a trail entry with old and new
    // values swapped instead of removing the change's entry.
    EXPECT_EQ(Race_Data(), before);  // the stored race data byte for byte
    trail = Trail_On_Disk();
    EXPECT_EQ(trail.back().how, "undo");
    EXPECT_EQ(trail.back().old_value, made.new_value);
    EXPECT_EQ(trail.back().new_value, made.old_value);

    stack.redo();
    EXPECT_EQ(Race_Data(), after);
    trail = Trail_On_Disk();
    EXPECT_EQ(trail.back().how, "redo");
    // Redo also adds an entry of its own; after a change, an undo and a redo the trail has grown
    // by three with no gap in its numbering.
    EXPECT_EQ(trail.back().new_value, made.new_value);
    // Nothing of the trail went: every number from 1 once, in order.
    for (size_t i = 0; i < trail.size(); ++i) EXPECT_EQ(trail[i].seq, static_cast<int64_t>(i + 1));
  }
  Expect_No_Reports();
}

TEST_F(Undo_Test, UndoneResultsReloadIntoTheRowsAndTheLaneRecordBytes) {
  Open(QStringLiteral("rows"));
  const std::string lane3_empty = Lane_Record(3);
  Time_Lane(3, 5);
  const std::string lane3_set = Lane_Record(3);
  dialogs.Answer_With(qm::Answer::OK);
  // Overrides the field-5 time with field 7; the two undos below step back through both.
  Time_Lane(3, 7);
  ASSERT_EQ(race->rows.filled, 1);
  EXPECT_EQ(race->rows.rows[0].time, " 00:10,11");
  // Only lane 3 has been timed, so it is the one changed lane.
  EXPECT_EQ(race->changed_lanes, std::vector<int>{3});
  race->Undo_Stack().undo();
  // The first undo must restore both the lane record bytes and the goal field of the earlier time.
  EXPECT_EQ(Lane_Record(3), lane3_set);
  EXPECT_EQ(race->rows.rows[0].time, " 00:10,07");
  EXPECT_EQ(race->arrays.lane_all_heats_array(3).goal_field, 5);
  race->Undo_Stack().undo();
  EXPECT_EQ(Lane_Record(3), lane3_empty);
  EXPECT_EQ(race->rows.filled, 0);
  // The second undo empties the lane entirely: no row, and a marker time of 0.
  EXPECT_EQ(race->markers.By_Lane_number(3)->time(), 0);
  // A new change drops what could be redone.
  Time_Lane(1, 4);
  EXPECT_FALSE(race->Undo_Stack().canRedo());
  Expect_No_Reports();
}

TEST_F(Undo_Test, ChangeWhoseWriteFailsLeavesNoCommandAndNoEntry) {
  Open(QStringLiteral("fail"));
  Time_Lane(2, 5);
  const QByteArray before = Header();
  const size_t entries = qm::Header_Audit_Entries(file->XML_header()).size();
  // The header no longer fits in front of the first frame: refused whole.
  file->XML_header().Set_Heat_comment(2, QString(40000, QLatin1Char('x')));
  dialogs.Answer_With(qm::Answer::OK);
  Time_Lane(2, 7);
  // The refused override leaves only the first command, no new trail entry, the field-5 time and
  // the header bytes on disk unchanged, while the failure is reported.
  EXPECT_EQ(race->Undo_Stack().count(), 1);
  EXPECT_EQ(race->Undo_Stack().undoText(), "lane 2 time 00:10,07");
  EXPECT_EQ(qm::Header_Audit_Entries(file->XML_header()).size(), entries);
  EXPECT_EQ(race->arrays.lane_all_heats_array(2).goal_field, 5);
  EXPECT_EQ(Header(), before);
  ASSERT_FALSE(reports.empty());
  // The report is expected here, so it is cleared after being checked.
  reports.clear();
}

TEST_F(Undo_Test, RestoreSetsALaneBackToAnEarlierValueAsANewChange) {
  Open(QStringLiteral("restore"));
  Time_Lane(4, 3);
  dialogs.Answer_With(qm::Answer::OK);
  Time_Lane(4, 5);
  dialogs.Answer_With(qm::Answer::OK);
  Time_Lane(4, 8, qm::Status_DNF);
  // Lane 4's three entries: the time at field 3 (00:10,03), the override to field 5, and DNF at
  // field 8. The override's old value is therefore the field-3 time.
  const std::vector<qm::Audit_Entry> lane4 = qm::Lane_History(race->Trail(), 4);
  ASSERT_EQ(lane4.size(), 3u);
  EXPECT_EQ(qm::Audit_Value_Text(lane4[1], lane4[1].old_value), "00:10,03");
  EXPECT_EQ(qm::Audit_Value_Text(lane4[2], lane4[2].new_value), "DNF");
  // The first time, with its field, back.
  ASSERT_TRUE(race->Restore_Lane(4, lane4[1].old_value));
  // 00:10,03 is 10030 ms, and goal field 3 comes back with it.
  EXPECT_EQ(race->arrays.lane_all_heats_array(4).time, 10030);
  EXPECT_EQ(race->arrays.lane_all_heats_array(4).goal_field, 3);
  const std::vector<qm::Audit_Entry> now = qm::Lane_History(Trail_On_Disk(), 4);
  ASSERT_EQ(now.size(), 4u);
  EXPECT_EQ(now[3].command, "restore");
  // The restore is a new undoable command named after the restored value; undoing it returns the
  // lane to DNF.
  EXPECT_EQ(race->Undo_Stack().undoText(), "lane 4 restored to 00:10,03");
  race->Undo_Stack().undo();
  EXPECT_EQ(race->arrays.lane_all_heats_array(4).time, qm::Status_DNF);
  Expect_No_Reports();
}

TEST_F(Undo_Test, TwoHundredChangesKeepTheWholeTrailWithTheOldestInTheJournal) {
  Open(QStringLiteral("many"));
  const QString journal = qm::Audit_Journal_Path(written.path);
  for (int i = 0; i < 200; ++i) {
    // Lanes cycle 1 to 6. From i = 6 on, every lane already has a time, so an OK is scripted. The
    // field runs 3 + (i/6)%6, i.e. 3 to 8; a lane's next field is always one step on mod 6, so
    // each change differs from the last (i = 30 gives lane 1 field 8, i = 36 gives field 3).
    const int16_t lane = static_cast<int16_t>(1 + i % 6);
    if (i >= 6) dialogs.Answer_With(qm::Answer::OK);
    Time_Lane(lane, 3 + (i / 6) % 6);
    // The header never passes its room, and every change was stored.
    ASSERT_LE(Header().size(), 32767) << i;
    ASSERT_EQ(race->Undo_Stack().count(), i + 1);
  }
  // Every scripted OK was consumed, so each of the 194 overrides asked exactly once.
  ASSERT_TRUE(dialogs.Script_Empty());
  ASSERT_TRUE(QFile::exists(journal));
  const std::vector<qm::Audit_Entry> in_journal = qm::Journal_Audit_Entries(written.path);
  qm::cls_AVI_handler again;
  ASSERT_TRUE(again.Open_File(written.path));
  const std::vector<qm::Audit_Entry> in_header = qm::Header_Audit_Entries(again.XML_header());
  ASSERT_FALSE(in_journal.empty());
  ASSERT_FALSE(in_header.empty());
  // The journal holds the oldest, the header the newest, nothing twice.
  EXPECT_EQ(in_journal.front().seq, 1);
  // Seq numbers run on from the journal's last entry into the header's first, so the split point
  // can be anywhere without a gap or overlap.
  EXPECT_EQ(in_header.front().seq, in_journal.back().seq + 1);
  EXPECT_EQ(in_header.back().seq, 200);
  const std::vector<qm::Audit_Entry> all = qm::Full_Audit_Trail(again.XML_header(), written.path);
  ASSERT_EQ(all.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(all[static_cast<size_t>(i)].lane, 1 + i % 6) << i;
    // The first six entries set each lane's first time; every later entry overrides one.
    EXPECT_EQ(all[static_cast<size_t>(i)].command, i < 6 ? "set time" : "override") << i;
  }
  // Every lane was changed after its first time.
  EXPECT_EQ(qm::Lanes_Changed_After_First(all), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  Expect_No_Reports();
}

}  // namespace
