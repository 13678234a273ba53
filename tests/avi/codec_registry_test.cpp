// The DV codec choice and the decoder lookup for AVI codes.

#include "platform/codec_registry.h"
#include "capture_file/avi_handler.h"
#include "capture_file/avi_info.h"
#include "fixtures/kv_fixtures.h"
#include "support/test_env.h"

#include <QSet>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Driver list double for these tests: Driver_For gives "codec_" plus the code for each code in the
// set and an empty QString for any other, so each case decides which codes have a driver.
class Listed_Drivers : public qm::Codec_Driver_List {
 public:
  explicit Listed_Drivers(QSet<QString> codes) : codes_(std::move(codes)) {}
  QString Driver_For(const QString& code) override {
    return codes_.contains(code) ? QStringLiteral("codec_") + code : QString();
  }

 private:
  QSet<QString> codes_;
};

class Codec_Test : public qmtest::Test {
 protected:
  // Clears the DV codec choice before each test, so a code chosen by an earlier test does not
  // decide this one.
  void SetUp() override {
    qmtest::Test::SetUp();
    qm::Reset_DV_Codec_For_Test();
  }
  // Each test hands Set_Codec_Drivers the address of a local Listed_Drivers, so the pointer is
  // cleared here before that object is gone and the next test cannot reach it.
  void TearDown() override {
    qm::Set_Codec_Drivers(nullptr);
    qm::Reset_DV_Codec_For_Test();
    qmtest::Test::TearDown();
  }
};

TEST_F(Codec_Test, ChoiceOfTheDvCodec) {
  struct Case {
    QSet<QString> installed;
    QString chosen;
  };
  // With both "dvsd" and "CDVC", "CDVC" is chosen; "dvsd" alone gives "dvsd"; "MJPG" beside "CDVC"
  // plays no part.
  const Case cases[] = {
      {{QStringLiteral("dvsd"), QStringLiteral("CDVC")}, QStringLiteral("CDVC")},
      {{QStringLiteral("dvsd")}, QStringLiteral("dvsd")},
      {{QStringLiteral("CDVC"), QStringLiteral("MJPG")}, QStringLiteral("CDVC")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    Listed_Drivers list(c.installed);
    qm::Set_Codec_Drivers(&list);
    // Reset after the new list is set, so Eval_Codecs chooses from this case's codes instead of
    // keeping the previous case's choice.
    qm::Reset_DV_Codec_For_Test();
    EXPECT_TRUE(qm::Eval_Codecs());
    EXPECT_EQ(qm::DV_Codec_Code(), c.chosen);
  }
  // When a DV code is found, no dialog is shown at all.
  EXPECT_TRUE(dialogs.records().empty());
  Expect_No_Reports();
}

TEST_F(Codec_Test, WithoutADvCodecTheProgramIsToldToEnd) {
  Listed_Drivers list({QStringLiteral("MJPG")});
  qm::Set_Codec_Drivers(&list);
  // "MJPG" is no DV code, so Eval_Codecs fails, leaves the chosen code empty and shows exactly one
  // dialog with the install message.
  EXPECT_FALSE(qm::Eval_Codecs());
  EXPECT_EQ(qm::DV_Codec_Code(), QString());
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].text,
            QStringLiteral("No DV codec installed!\r\nPlease follow the installation "
                           "instructions!\r\nThe DV codec is included in the installation files!"));
  // Ensure_DV_Codec asks again (and is refused again).
  EXPECT_EQ(qm::Ensure_DV_Codec(), QString());
  // With nothing chosen, Ensure_DV_Codec shows the same dialog again, so the record count goes
  // from 1 to 2.
  EXPECT_EQ(dialogs.records().size(), 2u);
  Expect_No_Reports();
}

// With only "dvsd" installed, both a KV2 file and a raw DV file report that code as their source
// format's biCompression.
TEST_F(Codec_Test, TheChosenCodeIsThePictureFormatOfDvFiles) {
  // Only "dvsd" installed: KV2 and raw DV files are handed on as "dvsd".
  Listed_Drivers list({QStringLiteral("dvsd")});
  qm::Set_Codec_Drivers(&list);
  ASSERT_TRUE(qm::Eval_Codecs());
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("heat.kv2"));
  ASSERT_TRUE(kv.ok);
  qmtest::Make_Raw_DV(Tmp("take.dv"), 2, false);
  for (const QString& path : {kv.path, Tmp("take.dv")}) {
    qm::cls_AVI_handler file;
    ASSERT_TRUE(file.Open_File(path)) << path.toStdString();
    EXPECT_EQ(file.m_Source_format().biCompression, qm::FourCCToLong("dvsd")) << path.toStdString();
    file.Close_File();
  }
  Expect_No_Reports();
}

TEST_F(Codec_Test, FfmpegDecodersStandForTheInstalledCodecs) {
  // Every DV code in any case goes to the DV decoder.
  for (const char* code : {"dvsd", "DVSD", "CDVC", "cdvc", "dv50", "msdv", "MSDV"}) {
    // Lower, upper and mixed case DV codes all map to the dvvideo decoder, and Get_Codec_dll names
    // it the same way for each.
    EXPECT_EQ(qm::Decoder_Id_For_Code(QString::fromLatin1(code)), AV_CODEC_ID_DVVIDEO) << code;
    EXPECT_EQ(qm::Get_Codec_dll(QString::fromLatin1(code)), QStringLiteral("libavcodec:dvvideo"))
        << code;
  }
  // Other codes through the RIFF tag table.
  EXPECT_EQ(qm::Decoder_Id_For_Code(QStringLiteral("MJPG")), AV_CODEC_ID_MJPEG);
  EXPECT_EQ(qm::Decoder_Id_For_Code(QStringLiteral("mjpg")), AV_CODEC_ID_MJPEG);
  EXPECT_EQ(qm::Decoder_Id_For_Code(QStringLiteral("MP42")), AV_CODEC_ID_MSMPEG4V2);
  EXPECT_EQ(qm::Decoder_Id_For_Code(QStringLiteral("CRAM")), AV_CODEC_ID_MSVIDEO1);
  EXPECT_FALSE(qm::Get_Codec_dll(QStringLiteral("MJPG")).isEmpty());
  // A code with no decoder gives AV_CODEC_ID_NONE and an empty dll name, and an empty code also
  // gives an empty name.
  EXPECT_EQ(qm::Decoder_Id_For_Code(QStringLiteral("zq9#")), AV_CODEC_ID_NONE);
  EXPECT_EQ(qm::Get_Codec_dll(QStringLiteral("zq9#")), QString());
  EXPECT_EQ(qm::Get_Codec_dll(QString()), QString());

  // No driver list is set in this test, yet Eval_Codecs succeeds and picks "CDVC", so the decoder
  // lookup is enough to make a DV code count as installed.
  EXPECT_TRUE(qm::Eval_Codecs());
  EXPECT_EQ(qm::DV_Codec_Code(), QStringLiteral("CDVC"));
  EXPECT_EQ(qm::Ensure_DV_Codec(), QStringLiteral("CDVC"));
  Expect_No_Reports();
}

}  // namespace
