// Start lists of the result office: events, competitors by lane, quoted
// commas, comments, Latin-1 and UTF-8 names, heats matched by their ID, and
// lines that do not parse skipped with their line number.
#include "race_timing/start_list.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

namespace {

// Two heats of one event and one of another; line 6 has a lane that is no
// number, line 10 an event number that is none.
const char* const Evt =
    "; Sj\xC3\xB6\xC3\xA5 Regatta, day 2\r\n"                      // 1
    "12,1,1,\"Men K1 200m, Final A\",,\r\n"                        // 2
    ",101,3,Nilsson,\xC3\x85ke,\"Kanot, Sj\xC3\xB6\xC3\xA5\"\r\n"  // 3
    "  ,102,5,\"O\"\"Brien\",Sean,IRL\r\n"                         // 4
    " 103,1,Dupont,Luc,FRA\r\n"                                    // 5
    ",104,x,Weiss,Jan,GER\r\n"                                     // 6
    "\r\n"                                                         // 7
    "12,1,2,Men K1 200m Final B\r\n"                               // 8
    ",201,3,Berg,Ola,NOR\r\n"                                      // 9
    "K1,1,3,Broken\r\n"                                            // 10
    "; the last event\n"                                           // 11
    "7,2,,Women C1 500m\n"                                         // 12
    ",301,,Lane,Less,SWE\n";                                       // 13

using Start_List_Test = qmtest::Test;

TEST_F(Start_List_Test, EventsCompetitorsQuotesCommentsAndBrokenLines) {
  const qm::Start_List list = qm::Parse_Start_List(QByteArray(Evt));
  ASSERT_EQ(list.events.size(), 3u);
  const qm::Start_Event& a = list.events[0];
  EXPECT_EQ(a.number, (qm::Heat_Number{12, 1, 1}));
  EXPECT_EQ(a.name, QStringLiteral("Men K1 200m, Final A"));
  EXPECT_EQ(a.line, 2);
  ASSERT_EQ(a.competitors.size(), 3u);  // lane "x" skipped
  const qm::Start_Competitor* c = a.By_Lane(3);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->id, QStringLiteral("101"));
  EXPECT_EQ(c->last_name, QStringLiteral("Nilsson"));
  EXPECT_EQ(c->first_name, QStringLiteral("Åke"));
  EXPECT_EQ(c->affiliation, QStringLiteral("Kanot, Sjöå"));
  ASSERT_NE(a.By_Lane(5), nullptr);
  EXPECT_EQ(a.By_Lane(5)->last_name, QStringLiteral("O\"Brien"));
  ASSERT_NE(a.By_Lane(1), nullptr);  // a line starting with a blank
  EXPECT_EQ(a.By_Lane(1)->id, QStringLiteral("103"));
  EXPECT_EQ(a.By_Lane(2), nullptr);
  EXPECT_EQ(list.events[1].number, (qm::Heat_Number{12, 1, 2}));
  EXPECT_EQ(list.events[1].By_Lane(3)->last_name, QStringLiteral("Berg"));
  // Missing heat is 1; a competitor without a lane is kept but has none.
  EXPECT_EQ(list.events[2].number, (qm::Heat_Number{7, 2, 1}));
  ASSERT_EQ(list.events[2].competitors.size(), 1u);
  EXPECT_EQ(list.events[2].By_Lane(0), nullptr);
  EXPECT_TRUE(list.utf8);

  ASSERT_EQ(list.problems.size(), 2) << list.problems.join("|").toStdString();
  EXPECT_TRUE(list.problems[0].startsWith("lynx.evt line 6: ")) << list.problems[0].toStdString();
  EXPECT_TRUE(list.problems[1].startsWith("lynx.evt line 10: "));

  // Odd lines that are no start list at all.
  const qm::Start_List odd =
      qm::Parse_Start_List("\"12,1,1,Open quote\r\n,1,2,Before,Any,Event\r\n");
  EXPECT_TRUE(odd.events.empty());
  EXPECT_EQ(odd.problems.size(), 2);
  EXPECT_TRUE(odd.problems[1].startsWith("lynx.evt line 2: "));
}

TEST_F(Start_List_Test, Latin1AndUtf8NamesReadTheSame) {
  const QByteArray latin1 = "12,1,1,Final\r\n,7,4,Wei\xDF,J\xF6rg,\xC5re KK\r\n";
  const QByteArray utf8 =
      "\xEF\xBB\xBF"
      "12,1,1,Final\r\n,7,4,Wei\xC3\x9F,J\xC3\xB6rg,\xC3\x85re KK\r\n";
  for (const QByteArray& bytes : {latin1, utf8}) {
    const qm::Start_List list = qm::Parse_Start_List(bytes);
    ASSERT_EQ(list.events.size(), 1u);
    const qm::Start_Competitor* c = list.events[0].By_Lane(4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->last_name, QStringLiteral("Weiß"));
    EXPECT_EQ(c->first_name, QStringLiteral("Jörg"));
    EXPECT_EQ(c->affiliation, QStringLiteral("Åre KK"));
    EXPECT_EQ(list.utf8, bytes == utf8);
    EXPECT_TRUE(list.problems.isEmpty());
  }
  // One byte that is not UTF-8 makes the whole text Latin-1.
  bool utf8_found = true;
  EXPECT_EQ(qm::Decode_Start_List_Text("\xC3\xB6 \xF6", &utf8_found), QStringLiteral("Ã¶ ö"));
  EXPECT_FALSE(utf8_found);
}

TEST_F(Start_List_Test, HeatIdsMatchByNumbersOrEventName) {
  const qm::Start_List list = qm::Parse_Start_List(QByteArray(Evt));
  struct Case {
    const char* heat_id;
    int line;  // line of the matched event, 0: none
  };
  const Case cases[] = {
      {"12", 2},
      {"12-1", 2},
      {"12-1-2", 8},
      {" 12 - 1 - 2 ", 8},
      {"7-2", 12},
      {"7-2-1", 12},
      {"12-2", 0},
      {"13", 0},
      {"Men K1 200m, Final A", 2},
      {"Men K1 200m Final B", 8},
      {"men k1 200m final b", 0},
      {"12-1-1-1", 0},
      {"", 0},
      {"Women C1 500m", 12},
  };
  for (const Case& c : cases) {
    const qm::Start_Event* e = list.Match_Heat(QString::fromUtf8(c.heat_id));
    EXPECT_EQ(e ? e->line : 0, c.line) << c.heat_id;
  }
  const std::optional<qm::Heat_Number> n = qm::Parse_Heat_Number("3-2");
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, (qm::Heat_Number{3, 2, 1}));
  EXPECT_FALSE(qm::Parse_Heat_Number("H7"));
  EXPECT_FALSE(qm::Parse_Heat_Number("1-"));
  EXPECT_FALSE(qm::Parse_Heat_Number("99999999999"));
}

TEST_F(Start_List_Test, FolderFilesInAnyCaseWithPeopleFillingNames) {
  const QString folder = Tmp("startlists");
  QDir().mkpath(folder);
  EXPECT_FALSE(qm::Read_Start_List(folder));  // no lynx.evt
  auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  write("LYNX.EVT", "5,1,1,Final\r\n,11,2\r\n,12,3,Own,Name,\r\n,13,4,,,\r\n");
  write("lynx.ppl",
        "; people\r\n11,Lind,\"Eva, Maria\",V\xE4sby\r\n12,Other,Person,Club\r\n,,No,ID\r\n");
  const std::optional<qm::Start_List> list = qm::Read_Start_List(folder);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->events.size(), 1u);
  const qm::Start_Event& e = list->events[0];
  EXPECT_EQ(e.By_Lane(2)->last_name, QStringLiteral("Lind"));
  EXPECT_EQ(e.By_Lane(2)->first_name, QStringLiteral("Eva, Maria"));
  EXPECT_EQ(e.By_Lane(2)->affiliation, QStringLiteral("Väsby"));
  // What the event file gives stays; the people file only fills gaps.
  EXPECT_EQ(e.By_Lane(3)->last_name, QStringLiteral("Own"));
  EXPECT_EQ(e.By_Lane(3)->affiliation, QStringLiteral("Club"));
  EXPECT_EQ(e.By_Lane(4)->last_name, QString());  // ID 13 is nobody
  ASSERT_EQ(list->problems.size(), 1);
  EXPECT_TRUE(list->problems[0].startsWith("lynx.ppl line 4: "));
  EXPECT_FALSE(list->utf8);
}

}  // namespace
