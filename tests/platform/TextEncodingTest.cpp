// Character sets: decoding from a named one in pieces, and telling the one of bytes that name
// none (byte-order marks, UTF-16 without one, binary bytes, UTF-8, ICU's detector, the locale's
// code page). Texts are encoded by ICU's own converters, as the programs that wrote such files
// would have encoded them.
#include "platform/TextEncoding.h"
#include "support/EncodingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace tanvo;
using test::encodeAs;

namespace {

const QString german = QStringLiteral("Die Größe der Änderungen überrascht uns. Wir müssen schnell handeln, bevor es zu spät ist.");
const QString russian = QStringLiteral("Совещание перенесено на следующую неделю. Бюджет утверждён, сроки остаются прежними.");
const QString greek = QStringLiteral("Η συνάντηση αναβλήθηκε για την επόμενη εβδομάδα. Ο προϋπολογισμός εγκρίθηκε χωρίς αλλαγές.");
const QString chinese = QStringLiteral("会议推迟到下周举行。预算已获批准，时间表保持不变，团队将继续按计划推进。");
const QString japanese = QStringLiteral("会議は来週に延期されました。予算は承認され、スケジュールは変わりません。");
const QString korean = QStringLiteral("회의는 다음 주로 연기되었습니다. 예산은 승인되었고 일정은 그대로 유지됩니다.");
const QString slovene = QStringLiteral("Ne vem, če bo šel na sestanek. Jutri bo čas za pogovor o načrtu.");
const QString english = QStringLiteral("The meeting moved to next week. The budget was approved and the plan stays as it is.");
const QString hebrew = QStringLiteral("הפגישה נדחתה לשבוע הבא. התקציב אושר והלוח זמנים נשאר ללא שינוי.");
const QString arabic = QStringLiteral("تم تأجيل الاجتماع إلى الأسبوع القادم. تمت الموافقة على الميزانية ويبقى الجدول كما هو.");
const QString traditionalChinese = QStringLiteral("會議延到下週舉行。預算已經批准，時間表維持不變，團隊會繼續按照計畫推進工作。");
// Thai as a note of 97 bytes, a text of 300 and a test page without a charset, all written by
// programs in windows-874 (TIS-620 with a few marks more).
const QString thaiNote = QStringLiteral("ขอบคุณสำหรับการประชุมวันนี้ เราจะส่งสรุปและรายการงานให้ทุกคนภายในพรุ่งนี้เช้า มีคำถามแจ้งได้เลย\r\n");
const QString thaiText = QStringLiteral(
    "การประชุมประจำสัปดาห์ถูกเลื่อนไปเป็นวันพฤหัสบดีหน้า เนื่องจากผู้จัดการโครงการติดภารกิจที่ต่างจังหวัด "
    "งบประมาณสำหรับไตรมาสนี้ได้รับการอนุมัติแล้ว ทีมพัฒนาจะเริ่มทดสอบระบบใหม่ในเดือนหน้า "
    "และฝ่ายขายจะเตรียมเอกสารนำเสนอให้ลูกค้าภายในวันศุกร์นี้ หากมีคำถามเพิ่มเติมกรุณาติดต่อคุณสมชาย\n");
const QString thaiPage = QStringLiteral(
    "<html><head><title>ทดสอบการแสดงผล</title></head><body><h1>หน้าทดสอบภาษาไทย</h1>"
    "<p>ถ้าคุณอ่านข้อความนี้ได้ แสดงว่าการเข้ารหัสถูกต้อง</p></body></html>\n");
// A sign-in page whose only Japanese is the button's 4 characters.
const QString signInPage = QStringLiteral(
    "<html><head><title>Account</title></head><body><form action=\"/session\" method=\"post\">"
    "<input name=\"user\"><button type=\"submit\">ログイン</button></form></body></html>\n");

// Bytes of a text encoded in UTF-8 but for the pieces in braces, which a Windows program wrote
// in Windows-1252 (a quote, a dash or a name pasted into the note).
QByteArray utf8WithWindowsPieces(const QString& marked)
{
    QByteArray bytes;
    for (const QString& piece : marked.split(u'{')) {
        const qsizetype end = piece.indexOf(u'}');
        bytes += end < 0 ? piece.toUtf8() : encodeAs(piece.left(end), "windows-1252") + piece.mid(end + 1).toUtf8();
    }
    return bytes;
}

}  // namespace

TEST(TextEncoding, DetectionOfTheCharacterSet)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QByteArray> charset;  // nothing: binary
        qsizetype markLength = 0;
    };
    const Case cases[] = {
        {"empty", QByteArray(), QByteArray("UTF-8")},
        {"ASCII", QByteArray("plain words\n"), QByteArray("UTF-8")},
        {"UTF-8", german.toUtf8(), QByteArray("UTF-8")},
        {"UTF-8 mark", "\xEF\xBB\xBF" + russian.toUtf8(), QByteArray("UTF-8"), 3},
        {"UTF-16LE mark", "\xFF\xFE" + encodeAs(german, "UTF-16LE"), QByteArray("UTF-16LE"), 2},
        {"UTF-16BE mark", "\xFE\xFF" + encodeAs(german, "UTF-16BE"), QByteArray("UTF-16BE"), 2},
        {"UTF-32LE mark, which begins as UTF-16LE's", QByteArray("\xFF\xFE\0\0", 4) + encodeAs(german, "UTF-32LE"), QByteArray("UTF-32LE"), 4},
        {"UTF-32BE mark", QByteArray("\0\0\xFE\xFF", 4) + encodeAs(german, "UTF-32BE"), QByteArray("UTF-32BE"), 4},
        {"UTF-16LE without a mark", encodeAs(german, "UTF-16LE"), QByteArray("UTF-16LE")},
        {"UTF-16BE without a mark", encodeAs(german, "UTF-16BE"), QByteArray("UTF-16BE")},
        {"Cyrillic UTF-16BE without a mark", encodeAs(russian, "UTF-16BE"), QByteArray("UTF-16BE")},
        {"Greek UTF-16LE without a mark", encodeAs(greek, "UTF-16LE"), QByteArray("UTF-16LE")},
        {"binary", QByteArray::fromHex("7F454C4602010100000000000000000003003E00010000"), std::nullopt},
        {"zero bytes in both places", QByteArray("a\0\0b\0c\0\0d", 9), std::nullopt},
        {"zero bytes in every other place but control characters", QByteArray("\x01\0\x02\0\x03\0\x04\0", 8), std::nullopt},
        {"Latin-1 German", encodeAs(german, "ISO-8859-1"), QByteArray("ISO-8859-1")},
        {"Windows-1251", encodeAs(russian, "windows-1251"), QByteArray("windows-1251")},
        {"KOI8-R", encodeAs(russian, "KOI8-R"), QByteArray("KOI8-R")},
        {"ISO-8859-7", encodeAs(greek, "ISO-8859-7"), QByteArray("ISO-8859-7")},
        {"GB18030", encodeAs(chinese, "GB18030"), QByteArray("GB18030")},
        {"too few letters to tell: the locale's code page", QByteArray("Caf\xE9"), QByteArray("windows-1252")},
        {"UTF-32LE without a mark", encodeAs(german, "UTF-32LE"), QByteArray("UTF-32LE")},
        {"Cyrillic UTF-32BE without a mark", encodeAs(russian, "UTF-32BE"), QByteArray("UTF-32BE")},
        // 7-bit, so valid UTF-8 too: the escapes tell.
        {"ISO-2022-JP", encodeAs(japanese, "ISO-2022-JP"), QByteArray("ISO-2022-JP")},
        {"ISO-2022-KR", encodeAs(korean, "ISO-2022-KR"), QByteArray("ISO-2022-KR")},
        {"colour escapes of a terminal log stay UTF-8", QByteArray("\x1B[31merror\x1B[0m: disk full\n"), QByteArray("UTF-8")},
        // Code pages the detector cannot name: the one whose letters make words wins.
        {"IBM866", encodeAs(russian, "ibm-866"), QByteArray("ibm-866")},
        {"IBM855", encodeAs(russian, "ibm-855"), QByteArray("ibm-855")},
        {"MacCyrillic", encodeAs(russian, "x-mac-cyrillic"), QByteArray("x-mac-cyrillic")},
        {"Johab", test::encodeJohab(korean), QByteArray("Johab")},
        {"EBCDIC", encodeAs(english, "ibm-500"), QByteArray("ibm-500")},
        {"Slovene, which the detector takes for Latin-1", encodeAs(slovene, "windows-1250"), QByteArray("windows-1250")},
        // Thai, which the detector does not know at all.
        {"Thai, a note of 97 bytes", encodeAs(thaiNote, "windows-874"), QByteArray("windows-874")},
        {"Thai, a text of 300 bytes", encodeAs(thaiText, "windows-874"), QByteArray("windows-874")},
        {"Thai, a test page", encodeAs(thaiPage, "windows-874"), QByteArray("windows-874")},
        // Japanese a page holds too little of for the detector, told by its kana.
        {"a page with one Japanese word in EUC-JP", encodeAs(signInPage, "EUC-JP"), QByteArray("EUC-JP")},
        {"a page with one Japanese word in Shift_JIS", encodeAs(signInPage, "Shift_JIS"), QByteArray("Shift_JIS")},
        {"EUC-JP", encodeAs(japanese, "EUC-JP"), QByteArray("EUC-JP")},
        {"Shift_JIS", encodeAs(japanese, "Shift_JIS"), QByteArray("Shift_JIS")},
        {"EUC-TW", encodeAs(traditionalChinese, "EUC-TW"), QByteArray("EUC-TW")},
        // The neighbours of those stay what they are (Hebrew and Greek without the punctuation
        // of the Windows pages read the same in their ISO twins).
        {"Big5", encodeAs(traditionalChinese, "Big5"), QByteArray("Big5")},
        {"EUC-KR", encodeAs(korean, "EUC-KR"), QByteArray("EUC-KR")},
        {"Windows-1255", encodeAs(hebrew, "windows-1255"), QByteArray("ISO-8859-8")},
        {"Windows-1256", encodeAs(arabic, "windows-1256"), QByteArray("windows-1256")},
        {"Windows-1253", encodeAs(greek, "windows-1253"), QByteArray("ISO-8859-7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TextEncoding::Detection> detection = TextEncoding::detect(c.bytes, QLocale(QLocale::English));
        ASSERT_EQ(detection.has_value(), c.charset.has_value());
        if (!detection)
            continue;
        EXPECT_EQ(detection->charset, *c.charset);
        EXPECT_EQ(detection->byteOrderMarkLength, c.markLength);
    }
}

// Short texts, names and the Baltic and Ukrainian pages, which the detector names seldom or
// never: each row is a text as a person wrote it, the set a program wrote it in and the lengths
// in bytes the row stands for; the text must come back whole from the set detected under an
// English locale. Then a longer text of each set, and the texts of other sets that must stay
// what they are. Add a row for every text that reads as another script.
TEST(TextEncoding, ShortTextsReadInTheirOwnSet)
{
    const QString thaiParagraph = QStringLiteral(
        "ฝ่ายบัญชีแจ้งว่าใบแจ้งหนี้ของเดือนที่แล้วยังไม่ได้รับการชำระ กรุณาตรวจสอบกับธนาคารและแจ้งผลภายในวันจันทร์หน้า "
        "ลูกค้าขอเลื่อนการนำเสนอออกไปหนึ่งสัปดาห์ เพราะผู้บริหารยังไม่ว่าง ทีมเราจะใช้เวลานี้ปรับปรุงเอกสารให้ดีขึ้น");
    const QString chineseParagraph = QStringLiteral(
        "上周的项目会议讨论了新产品的发布计划。市场部建议把发布时间推迟到下个月，因为广告还没有准备好。"
        "技术部门认为测试已经基本完成，但是还需要修改几个问题。王经理最后决定先做一次内部演示，然后再确定具体的日期。"
        "请大家在周五之前把各自的意见发给我，谢谢。");
    const QString taiwaneseParagraph = QStringLiteral(
        "上週的專案會議討論了新產品的發表計畫。行銷部建議把發表時間延到下個月，因為廣告還沒有準備好。"
        "技術部門認為測試已經大致完成，但是還需要修改幾個問題。陳經理最後決定先做一次內部展示，然後再確定具體的日期。"
        "請大家在週五之前把各自的意見寄給我，謝謝。");
    const QString japaneseParagraph = QStringLiteral(
        "先週のプロジェクト会議では、新製品の発売計画について話し合いました。営業部は広告の準備が間に合わないため、"
        "発売を来月に延期することを提案しました。技術部はテストがほぼ終わったと報告しましたが、"
        "いくつかの問題を修正する必要があります。田中部長は、まず社内で説明会を開いてから日程を決めることにしました。");
    const QString koreanParagraph = QStringLiteral(
        "지난주 프로젝트 회의에서는 신제품 출시 계획을 논의했습니다. 영업부는 광고 준비가 늦어져서 출시를 다음 달로 "
        "미루자고 제안했습니다. 기술팀은 시험이 거의 끝났다고 보고했지만 몇 가지 문제를 고쳐야 합니다. 김 부장님은 "
        "먼저 내부 설명회를 열고 나서 일정을 정하기로 하셨습니다.");
    const QString lithuanianParagraph = QStringLiteral(
        "Praėjusią savaitę vykusiame projekto susitikime aptarėme naujo produkto pristatymo planą. Rinkodaros skyrius "
        "pasiūlė pristatymą atidėti kitam mėnesiui, nes reklama dar neparengta. Techninis skyrius pranešė, kad bandymai "
        "beveik baigti, tačiau reikia ištaisyti kelias klaidas. Ataskaitą pateiksime iki mėnesio pabaigos.");
    const QString latvianParagraph = QStringLiteral(
        "Pagājušās nedēļas sanāksmē apspriedām jaunā produkta izlaišanas plānu. Mārketinga nodaļa ieteica izlaišanu "
        "pārcelt uz nākamo mēnesi, jo reklāma vēl nav gatava. Tehniskā nodaļa ziņoja, ka testi ir gandrīz pabeigti, "
        "taču jāizlabo vairākas kļūdas. Lūdzu, sagatavojiet savus priekšlikumus līdz piektdienai.");
    const QString ukrainianParagraph = QStringLiteral(
        "Минулого тижня на нараді з проєкту ми обговорили план випуску нового продукту. Відділ маркетингу запропонував "
        "перенести випуск на наступний місяць, бо реклама ще не готова. Технічний відділ повідомив, що випробування майже "
        "завершені, але треба виправити кілька помилок. Керівник вирішив спершу провести внутрішню презентацію.");
    struct Case {
        const char* name;
        QString text;
        const char* charset;
        qsizetype fewestBytes;
        qsizetype mostBytes;
    };
    const Case cases[] = {
        // Thai notes of 24 to 32 bytes, then of 48 to 130.
        {"Thai thanks", QStringLiteral("ขอบคุณมากค่ะ แล้วพบกันใหม่"), "windows-874", 24, 32},
        {"Thai greeting", QStringLiteral("สวัสดีครับ ยินดีที่ได้รู้จัก"), "windows-874", 24, 32},
        {"Thai meeting time", QStringLiteral("ประชุมพรุ่งนี้เก้าโมงเช้าครับ"), "windows-874", 24, 32},
        {"Thai meeting moved", QStringLiteral("การประชุมประจำสัปดาห์ถูกเลื่อน"), "windows-874", 24, 32},
        {"Thai request", QStringLiteral("กรุณาส่งเอกสารสัญญาฉบับแก้ไขมาให้ฝ่ายกฎหมายตรวจสอบก่อนวันศุกร์"), "windows-874", 48, 130},
        {"Thai room and time", QStringLiteral("เราจะประชุมกันที่ห้องสองร้อยสามตอนบ่ายโมง กรุณามาตรงเวลาด้วยนะคะ"), "windows-874", 48, 130},
        {"Thai appointment", QStringLiteral("นัดหมายกับคุณวิไลวรรณเวลาบ่ายสองโมงที่ห้องประชุมชั้นแปด อย่าลืมนำแล็ปท็อปมาด้วย"), "windows-874", 48, 130},
        {"Thai customer", QStringLiteral("ลูกค้าขอเลื่อนการนำเสนอออกไปหนึ่งสัปดาห์ เพราะผู้บริหารยังไม่ว่าง ทีมเราจะใช้เวลานี้ปรับปรุงเอกสารให้ดีขึ้น"),
         "windows-874", 48, 130},
        {"Thai invoice", QStringLiteral("ฝ่ายบัญชีแจ้งว่าใบแจ้งหนี้ของเดือนที่แล้วยังไม่ได้รับการชำระ กรุณาตรวจสอบกับธนาคารและแจ้งผลภายในวันจันทร์หน้า ขอบคุณค่ะ"),
         "windows-874", 48, 130},
        // Chinese, Japanese and Korean notes under 30 bytes.
        {"GBK, meeting cancelled", QStringLiteral("会议取消"), "GBK", 8, 30},
        {"GBK, call back", QStringLiteral("请回电话"), "GBK", 8, 30},
        {"GBK, send the report", QStringLiteral("请把报告发给我"), "GBK", 8, 30},
        {"GBK, meeting at ten", QStringLiteral("明天上午十点开会"), "GBK", 8, 30},
        {"GBK, budget approved", QStringLiteral("王经理说预算已经批准了"), "GBK", 8, 30},
        {"GBK, delivery", QStringLiteral("客户希望下周交货，谢谢。"), "GBK", 8, 30},
        {"Big5, meeting cancelled", QStringLiteral("會議取消"), "Big5", 8, 30},
        {"Big5, call back", QStringLiteral("請回電話"), "Big5", 8, 30},
        {"Big5, send the report", QStringLiteral("請把報告寄給我"), "Big5", 8, 30},
        {"Big5, meeting at ten", QStringLiteral("明天上午十點開會"), "Big5", 8, 30},
        {"Big5, budget approved", QStringLiteral("陳經理說預算已經核准了"), "Big5", 8, 30},
        {"Shift_JIS, room booking", QStringLiteral("会議室予約"), "Shift_JIS", 8, 30},
        {"Shift_JIS, head office", QStringLiteral("東京本社会議室"), "Shift_JIS", 8, 30},
        {"Shift_JIS, meeting off", QStringLiteral("明日の会議は中止です"), "Shift_JIS", 8, 30},
        {"Shift_JIS, send the papers", QStringLiteral("資料を送ってください"), "Shift_JIS", 8, 30},
        {"Shift_JIS, business trip", QStringLiteral("田中部長は来週大阪に出張"), "Shift_JIS", 8, 30},
        {"EUC-KR, meeting cancelled", QStringLiteral("회의 취소"), "EUC-KR", 8, 30},
        {"EUC-KR, call me", QStringLiteral("전화 주세요"), "EUC-KR", 8, 30},
        {"EUC-KR, trip", QStringLiteral("김 부장님 출장 일정"), "EUC-KR", 8, 30},
        {"EUC-KR, send the report", QStringLiteral("보고서를 보내 주세요"), "EUC-KR", 8, 30},
        {"EUC-KR, meeting off", QStringLiteral("내일 회의는 취소되었습니다"), "EUC-KR", 8, 30},
        {"EUC-KR, last week's", QStringLiteral("지난주 프로"), "EUC-KR", 8, 30},
        // Lithuanian and Latvian in windows-1257, Ukrainian in KOI8-U, short and long.
        {"Lithuanian, one word", QStringLiteral("Praėjusią"), "windows-1257", 1, 24},
        {"Lithuanian thanks", QStringLiteral("Ačiū už pagalbą, iki pasimatymo!"), "windows-1257", 24, 40},
        {"Lithuanian request", QStringLiteral("Prašome atsiųsti sutarties pakeitimus iki penktadienio."), "windows-1257", 40, 130},
        {"Lithuanian meeting moved", QStringLiteral("Susitikimas perkeltas į kitą savaitę, nes vadovas išvyko į komandiruotę."),
         "windows-1257", 40, 130},
        {"Lithuanian report", QStringLiteral("Ataskaitą reikės pateikti iki mėnesio pabaigos, o biudžeto pakeitimus aptarsime kitą savaitę."),
         "windows-1257", 40, 130},
        {"Latvian meeting moved", QStringLiteral("Sanāksme tiks pārcelta uz nākamo nedēļu."), "windows-1257", 24, 40},
        {"Latvian review", QStringLiteral("Šodien pēcpusdienā notiks projekta pārskats ar klientu, lūdzu sagatavojiet prezentāciju."),
         "windows-1257", 40, 130},
        {"Ukrainian see you", QStringLiteral("Дякую, до зустрічі завтра"), "KOI8-U", 24, 40},
        {"Ukrainian thanks", QStringLiteral("Дякую за допомогу, до зустрічі!"), "KOI8-U", 24, 40},
        {"Ukrainian meeting moved", QStringLiteral("Зустріч перенесено на наступний тиждень."), "KOI8-U", 24, 48},
        {"Ukrainian thanks after a sentence", QStringLiteral("команди. Дякую за допомогу"), "KOI8-U", 24, 48},
        {"Ukrainian answer", QStringLiteral("Її відповідь була дуже корисною для всієї команди."), "KOI8-U", 48, 130},
        {"Ukrainian request", QStringLiteral("Будь ласка, надішліть зміни до договору до п'ятниці."), "KOI8-U", 48, 130},
        // A longer text of each set.
        {"Thai, long", thaiParagraph + u' ' + thaiNote, "windows-874", 300, 100000},
        {"GBK, long", chineseParagraph + chinese, "GBK", 300, 100000},
        {"Big5, long", taiwaneseParagraph + traditionalChinese, "Big5", 300, 100000},
        {"Shift_JIS, long", japaneseParagraph + japanese, "Shift_JIS", 300, 100000},
        {"EUC-KR, long", koreanParagraph + u' ' + korean, "EUC-KR", 300, 100000},
        {"Lithuanian, long", lithuanianParagraph, "windows-1257", 300, 100000},
        {"Latvian, long", latvianParagraph, "windows-1257", 300, 100000},
        {"Ukrainian, long", ukrainianParagraph, "KOI8-U", 300, 100000},
        // What must stay: Western words and sentences with a letter or two beyond ASCII,
        // Russian in its two pages.
        {"French word", QStringLiteral("château"), "windows-1252", 1, 40},
        {"French sentence", QStringLiteral("Le château est très beau."), "windows-1252", 1, 40},
        {"French question", QStringLiteral("Où est-il?"), "windows-1252", 1, 40},
        {"French, naïve", QStringLiteral("naïve"), "windows-1252", 1, 40},
        {"German greeting", QStringLiteral("Grüße aus Köln"), "windows-1252", 1, 40},
        {"Portuguese", QStringLiteral("A reunião foi adiada; o orçamento está aprovado."), "windows-1252", 40, 130},
        {"Spanish", QStringLiteral("¿Cuándo es la reunión? Mañana a las diez."), "windows-1252", 40, 130},
        {"English with a euro sign", QStringLiteral("The budget “as agreed” costs €4,000 – we ship in May."), "windows-1252", 40, 130},
        {"Russian, windows-1251", QStringLiteral("Спасибо за помощь, до встречи завтра."), "windows-1251", 24, 130},
        {"Russian, KOI8-R", QStringLiteral("Спасибо за помощь, до встречи завтра."), "KOI8-R", 24, 130},
        {"Russian names, windows-1251", QStringLiteral("Иван Петров приедет в Москву в пятницу."), "windows-1251", 24, 130},
        {"Ukrainian, windows-1251", QStringLiteral("Зустріч перенесено на наступний тиждень, бюджет затверджено."), "windows-1251", 40, 130},
        {"Hebrew", hebrew, "windows-1255", 40, 130},
        // Turkish whose one letter beyond ASCII is its dotless i reads as well in the Western
        // page, Polish and Czech with a letter or two nearly as well: the detector knows their
        // words. And a French œ is no Polish ś.
        {"Turkish, one letter beyond ASCII", QStringLiteral("Toplantı gelecek haftaya ertelendi."), "windows-1254", 24, 40},
        {"Turkish, two words", QStringLiteral("takvim değişmedi,"), "windows-1254", 1, 40},
        {"Polish", QStringLiteral("harmonogram się nie zmienia."), "windows-1250", 1, 40},
        {"Polish, two words", QStringLiteral("został zatwierdzony"), "windows-1250", 1, 40},
        {"Czech, two words", QStringLiteral("beze změny."), "windows-1250", 1, 40},
        {"French, œ", QStringLiteral("le cœur de la forêt"), "windows-1252", 1, 40},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = encodeAs(c.text, c.charset);
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bytes.size()) + " bytes");
        ASSERT_GE(bytes.size(), c.fewestBytes);
        ASSERT_LE(bytes.size(), c.mostBytes);
        const QByteArray detected = TextEncoding::detectLegacyCharset(bytes, QLocale(QLocale::English));
        EXPECT_EQ(TextEncoding::decode(bytes, detected), c.text) << "read as " << detected.toStdString();
    }
}

// A note is read right at every length it may have: each row is a text and the lengths in
// bytes from which on each of its beginnings must read right (two characters of Chinese,
// Japanese or Korean; one alone reads as a Cyrillic word as well), cut after a word (after a
// character in Chinese and Japanese, after a syllable in Thai, which put no spaces between
// words).
TEST(TextEncoding, NotesReadInTheirOwnSetAtEveryLength)
{
    struct Case {
        const char* name;
        QString text;
        const char* charset;
        qsizetype fewestBytes;
    };
    const Case cases[] = {
        {"Thai invoice",
         QStringLiteral("ฝ่ายบัญชีแจ้งว่าใบแจ้งหนี้ของเดือนที่แล้วยังไม่ได้รับการชำระ กรุณาตรวจสอบกับธนาคารและแจ้งผลภายในวันจันทร์หน้า "
                        "ลูกค้าขอเลื่อนการนำเสนอออกไปหนึ่งสัปดาห์ เพราะผู้บริหารยังไม่ว่าง ทีมเราจะใช้เวลานี้ปรับปรุงเอกสารให้ดีขึ้น"),
         "windows-874", 16},
        {"Thai greeting and meeting",
         QStringLiteral("สวัสดีครับ ยินดีที่ได้รู้จัก เราจะประชุมกันที่ห้องสองร้อยสามตอนบ่ายโมง กรุณามาตรงเวลาด้วยนะคะ "
                        "นัดหมายกับคุณวิไลวรรณเวลาบ่ายสองโมงที่ห้องประชุมชั้นแปด"),
         "windows-874", 16},
        {"Thai maintenance", QStringLiteral("ทีมงานขอแจ้งให้ทราบว่าระบบจะปิดปรับปรุงในคืนวันเสาร์ตั้งแต่สี่ทุ่มถึงตีสอง ขออภัยในความไม่สะดวก"),
         "windows-874", 16},
        {"GBK", QStringLiteral("我们下午三点在二楼会议室见面，请带上合同和发票。如果有问题请给我打电话。王经理说预算已经批准了。"), "GBK", 4},
        {"Big5", QStringLiteral("我們下午三點在二樓會議室見面，請帶上合約和發票。如果有問題請打電話給我。陳經理說預算已經核准了。"), "Big5", 4},
        {"Shift_JIS", QStringLiteral("午後三時に二階の会議室でお会いしましょう。契約書と請求書をお持ちください。東京本社会議室で"), "Shift_JIS", 4},
        {"EUC-KR", QStringLiteral("오후 세 시에 이층 회의실에서 만나요. 계약서와 청구서를 가져오세요. 김 부장님 출장 일정"), "EUC-KR", 4},
        {"Lithuanian",
         QStringLiteral("Praėjusią savaitę vykusiame projekto susitikime aptarėme naujo produkto pristatymo planą. Rinkodaros skyrius "
                        "pasiūlė pristatymą atidėti kitam mėnesiui, nes reklama dar neparengta."),
         "windows-1257", 1},
        {"Lithuanian thanks", QStringLiteral("Ačiū už pagalbą, iki pasimatymo! Susitikimas perkeltas į kitą savaitę, nes vadovas išvyko."),
         "windows-1257", 1},
        {"Latvian",
         QStringLiteral("Pagājušās nedēļas sanāksmē apspriedām jaunā produkta izlaišanas plānu. Mārketinga nodaļa ieteica izlaišanu "
                        "pārcelt uz nākamo mēnesi, jo reklāma vēl nav gatava."),
         "windows-1257", 1},
        {"Ukrainian",
         QStringLiteral("Минулого тижня на нараді з проєкту ми обговорили план випуску нового продукту. Відділ маркетингу "
                        "запропонував перенести випуск на наступний місяць, бо реклама ще не готова."),
         "KOI8-U", 24},
        {"Ukrainian answer", QStringLiteral("Її відповідь була дуже корисною для всієї команди. Дякую за допомогу, до зустрічі!"), "KOI8-U", 24},
    };
    // Thai syllables end before a mark or a vowel written after the consonant and after a vowel
    // written before it.
    const auto continuesSyllable = [](QChar c) {
        return c.category() == QChar::Mark_NonSpacing || c == u'\u0E30' || c == u'\u0E32' || c == u'\u0E33' || c == u'\u0E45';
    };
    const QString leadingVowels = QStringLiteral("เแโใไ");
    for (const Case& c : cases) {
        const bool hasSpaces = c.text.contains(u' ');
        const bool isThai = QByteArray(c.charset) == "windows-874";
        for (qsizetype length = 1; length <= c.text.size(); ++length) {
            const bool isCut = length == c.text.size()
                || (isThai ? !leadingVowels.contains(c.text[length - 1]) && !continuesSyllable(c.text[length])
                           : !hasSpaces || c.text[length] == u' ');
            if (!isCut)
                continue;
            const QString note = c.text.left(length);
            const QByteArray bytes = encodeAs(note, c.charset);
            if (bytes.size() < c.fewestBytes || std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; }))
                continue;
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bytes.size()) + " bytes");
            const QByteArray detected = TextEncoding::detectLegacyCharset(bytes, QLocale(QLocale::English));
            EXPECT_EQ(TextEncoding::decode(bytes, detected), note) << "read as " << detected.toStdString();
        }
    }
}

// Notes under the locales of those who write them and of those they are sent to: each row is a
// text, the set a program wrote it in, the locales it must read right under, and the length in
// bytes from which on each of its beginnings, cut after a word, must. Greek, Hebrew and Arabic
// read right from their first word whatever the locale (under a Cyrillic one, a Hebrew or Arabic
// word of a few letters still reads as the user's Russian); Lithuanian, Latvian and Turkish
// under their own locale whatever the detector makes of them; Latin text stays what it is where
// the user's page writes another script, and Cyrillic text Cyrillic. Add a row for every note
// that reads wrong under a locale.
TEST(TextEncoding, NotesReadRightUnderTheLocalesTheyMeet)
{
    struct Case {
        const char* name;
        QString text;
        const char* charset;
        std::vector<const char*> locales;
        qsizetype fewestBytes = 1;
    };
    const Case cases[] = {
        {"Greek thanks", QStringLiteral("Ευχαριστώ πολύ για τη βοήθεια."), "windows-1253", {"en_US", "de_DE", "el_GR", "he_IL", "ar_EG", "ru_RU"}},
        {"Greek meeting moved", QStringLiteral("Καλημέρα σας, η συνάντηση αναβλήθηκε για την Πέμπτη."), "windows-1253",
         {"en_US", "el_GR", "he_IL", "ar_EG", "ru_RU"}},
        {"Greek name in ISO-8859-7", QStringLiteral("Γιώργος Παπαδόπουλος, Αθήνα"), "ISO-8859-7", {"en_US", "el_GR", "he_IL", "ru_RU"}},
        {"Hebrew thanks", QStringLiteral("תודה רבה על העזרה"), "windows-1255", {"en_US", "de_DE", "he_IL", "el_GR", "ar_EG"}},
        {"Hebrew name", QStringLiteral("דוד כהן"), "windows-1255", {"en_US", "de_DE", "he_IL"}},
        // Its first word alone reads as a word of three letters of the user's own script there.
        {"Hebrew name, in a Greek or Arabic locale", QStringLiteral("דוד כהן"), "windows-1255", {"el_GR", "ar_EG"}, 4},
        {"Hebrew meeting moved", QStringLiteral("שלום, הפגישה נדחתה לשבוע הבא."), "windows-1255", {"en_US", "he_IL", "el_GR", "ar_EG"}},
        {"Arabic welcome", QStringLiteral("مرحبا بكم في الاجتماع"), "windows-1256", {"en_US", "de_DE", "ar_EG", "he_IL", "el_GR"}},
        {"Arabic thanks", QStringLiteral("شكرا جزيلا على المساعدة"), "windows-1256", {"en_US", "ar_EG", "he_IL", "el_GR"}},
        // Its first word, of two letters, is too short to tell from the Western page.
        {"Arabic meeting moved", QStringLiteral("تم تأجيل الاجتماع إلى الأسبوع القادم."), "windows-1256", {"en_US", "ar_EG", "he_IL", "el_GR"}, 3},
        {"Arabic name", QStringLiteral("محمد أحمد، القاهرة"), "windows-1256", {"en_US", "ar_EG", "he_IL"}},
        {"Lithuanian name", QStringLiteral("Jonas Žukauskas"), "windows-1257", {"lt_LT"}},
        {"Lithuanian meeting", QStringLiteral("Rytoj posėdyje dalyvaus visi skyriaus vadovai."), "windows-1257", {"lt_LT"}},
        {"Lithuanian next week", QStringLiteral("Susitikimas vyks kitą savaitę Vilniuje."), "windows-1257", {"lt_LT"}},
        {"Lithuanian report", QStringLiteral("Gražina Šimkienė atsiųs ataskaitą penktadienį."), "windows-1257", {"lt_LT"}},
        {"Latvian town", QStringLiteral("Jūrmala"), "windows-1257", {"lv_LV"}},
        {"Latvian name", QStringLiteral("Jānis Bērziņš, Rīga"), "windows-1257", {"lv_LV"}},
        {"Latvian meeting", QStringLiteral("Sanāksme notiks rīt pulksten desmitos."), "windows-1257", {"lv_LV"}},
        {"Latvian thanks", QStringLiteral("Paldies par palīdzību, tiksimies nākamnedēļ."), "windows-1257", {"lv_LV"}},
        {"Turkish meeting moved", QStringLiteral("Toplantı perşembeye ertelendi, lütfen takviminizi güncelleyin."), "windows-1254", {"tr_TR"}},
        {"Turkish name", QStringLiteral("Ayşe Yılmaz, İstanbul"), "windows-1254", {"tr_TR"}},
        // A Czech note is no Turkish one ("Porada tımu") where the user's page writes no Latin.
        {"Czech team meeting", QStringLiteral("Porada týmu se přesouvá na pondělí."), "windows-1250",
         {"el_GR", "he_IL", "ar_EG", "ru_RU", "cs_CZ", "en_US"}},
        {"Czech thanks", QStringLiteral("Děkuji za pomoc, uvidíme se zítra."), "windows-1250", {"el_GR", "he_IL", "ar_EG", "cs_CZ"}},
        {"Polish thanks", QStringLiteral("Dziękuję za pomoc, do zobaczenia jutro."), "windows-1250", {"el_GR", "he_IL", "en_US", "pl_PL"}},
        {"French", QStringLiteral("Le comité a décidé de reporter la réunion à jeudi."), "windows-1252",
         {"el_GR", "he_IL", "ar_EG", "ru_RU", "lt_LT", "tr_TR"}},
        {"German", QStringLiteral("Jürgen Müller kommt morgen nach Köln."), "windows-1252", {"el_GR", "he_IL", "lt_LT", "lv_LV", "tr_TR"}},
        {"Lunch", QStringLiteral("Lunch at the café"), "windows-1252", {"el_GR", "he_IL", "ar_EG", "ru_RU", "lt_LT", "tr_TR", "cs_CZ"}},
        {"Russian name", QStringLiteral("Иван Петров приедет в пятницу."), "windows-1251", {"el_GR", "he_IL", "ar_EG", "lt_LT", "tr_TR"}},
        {"Russian in KOI8-R", QStringLiteral("Спасибо за помощь, до встречи завтра."), "KOI8-R", {"el_GR", "he_IL", "ar_EG", "lt_LT", "tr_TR"}},
    };
    for (const Case& c : cases) {
        for (qsizetype length = 1; length <= c.text.size(); ++length) {
            if (length < c.text.size() && c.text[length] != u' ')
                continue;
            const QString note = c.text.left(length);
            const QByteArray bytes = encodeAs(note, c.charset);
            if (bytes.size() < c.fewestBytes || std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; }))
                continue;
            for (const char* locale : c.locales) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bytes.size()) + " bytes, " + locale);
                const QByteArray detected = TextEncoding::detectLegacyCharset(bytes, QLocale(QString::fromLatin1(locale)));
                EXPECT_EQ(TextEncoding::decode(bytes, detected), note) << "read as " << detected.toStdString();
            }
        }
    }
}

// Text that is UTF-8 but for a few bytes of a legacy page reads as UTF-8, each stray byte in
// Windows-1252, whatever the locale: no legacy page reads its UTF-8 characters as letters
// ("Jürgen" would read "JĂĽrgen", a Russian note Chinese, a long German one Thai). Each row is
// a text whose pieces in braces are in Windows-1252.
TEST(TextEncoding, UTF8ButForAFewBytesReadsAsUTF8)
{
    const QString germanNote = QStringLiteral(
        "Liebe Kolleginnen und Kollegen,\n\n"
        "die Besprechung zur Jahresplanung findet nächste Woche am Donnerstag um 14 Uhr im großen Saal statt. "
        "Bitte bringt eure Übersichten über die laufenden Projekte mit und prüft vorher, ob die Zahlen für das "
        "dritte Quartal vollständig sind. Frau Schäfer wird die Ergebnisse der Kundenumfrage vorstellen, danach "
        "besprechen wir die Prioritäten für das kommende Jahr.\n\n"
        "Herr Müller hat angeboten, die Präsentation für die Geschäftsführung vorzubereiten. Wer Ergänzungen hat, "
        "schickt sie ihm bitte bis Dienstag. Außerdem müssen wir klären, wer die Vertretung während der Urlaubszeit "
        "übernimmt, damit die Anfragen der Kunden nicht liegen bleiben.\n\n"
        "Für das Mittagessen ist gesorgt; es gibt Suppe, belegte Brötchen und Obst. Falls jemand besondere Wünsche "
        "hat, gebt bitte Jürgen Bescheid {–} er kümmert sich um die Bestellung.\n\n"
        "Die neue Software für die Zeiterfassung wird ab Januar eingeführt. Vorher gibt es zwei Schulungen, eine "
        "am Montagvormittag und eine am Mittwochnachmittag; bitte meldet euch für einen der Termine an. Wer an "
        "beiden Tagen verhindert ist, bekommt die Unterlagen per E-Mail und kann Fragen direkt an die IT stellen. "
        "Die alten Stundenzettel müssen bis zum 20. Dezember abgegeben werden, danach werden sie nicht mehr angenommen.\n\n"
        "Zum Schluss noch eine Bitte: Tragt euch in die Liste für die Weihnachtsfeier ein, die im Flur neben der "
        "Küche hängt. Wir möchten bis Ende des Monats wissen, wie viele kommen, damit wir einen passenden Raum "
        "reservieren können. Vielen Dank für eure Unterstützung und bis nächste Woche!\n\n"
        "Viele Grüße\nSabine Köhler\nAbteilung Planung und Steuerung\n");
    struct Case {
        const char* name;
        QString marked;
    };
    const Case cases[] = {
        {"a German name with a quote from Windows", QStringLiteral("Jürgen Müller{’}s Büro")},
        {"a name whose first part came from Windows", QStringLiteral("{René} Müller")},
        {"a German note with a dash from Windows", QStringLiteral("Jürgen Müller kommt um 10 Uhr {–} bitte pünktlich.")},
        {"a Russian note with an ellipsis from Windows", QStringLiteral("Совещание перенесено на следующую неделю{…} Бюджет утверждён.")},
        {"a Chinese note with quotes from Windows", QStringLiteral("会议推迟到下周举行。{“}预算已获批准{”}，时间表保持不变。")},
        {"a long German note with one dash from Windows", germanNote},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = utf8WithWindowsPieces(c.marked);
        const QString text = QString(c.marked).remove(u'{').remove(u'}');
        for (const char* locale : {"en_US", "de_DE", "ru_RU", "el_GR", "lt_LT", "tr_TR", "cs_CZ", "zh_CN"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bytes.size()) + " bytes, " + locale);
            const QByteArray detected = TextEncoding::detectLegacyCharset(bytes, QLocale(QString::fromLatin1(locale)));
            EXPECT_EQ(detected, TextEncoding::utf8WithStrayBytes);
            EXPECT_EQ(TextEncoding::decode(bytes, detected), text);
        }
    }
}

TEST(TextEncoding, TheLocalesCodePageStandsWhereTheDetectorCannotTell)
{
    struct Case {
        QLocale locale;
        QByteArray codePage;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "windows-1252"},
        {QLocale(QLocale::French), "windows-1252"},
        {QLocale(QLocale::C), "windows-1252"},
        {QLocale(QLocale::Polish), "windows-1250"},
        {QLocale(QLocale::Russian), "windows-1251"},
        {QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia), "windows-1251"},
        {QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia), "windows-1250"},
        {QLocale(QLocale::Greek), "windows-1253"},
        {QLocale(QLocale::Turkish), "windows-1254"},
        {QLocale(QLocale::Japanese), "Shift_JIS"},
        {QLocale(QLocale::Chinese, QLocale::China), "GBK"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), "Big5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(TextEncoding::eightBitCodePage(c.locale), c.codePage);
        // Each is a name the converters know.
        EXPECT_TRUE(TextEncoding::decode("abc", c.codePage));
    }
    struct Detection {
        const char* name;
        QByteArray bytes;
        QLocale locale;
        QByteArray charset;
    };
    const Detection detections[] = {
        // One word is too few for the detector, but in Windows-1252 it reads "Ìèð", letters no
        // alphabet holds together: the Cyrillic reading stands whatever the locale.
        {"one Cyrillic word, Russian locale", encodeAs(QStringLiteral("Мир"), "windows-1251"), QLocale(QLocale::Russian), "windows-1251"},
        {"one Cyrillic word, English locale", encodeAs(QStringLiteral("Мир"), "windows-1251"), QLocale(QLocale::English), "windows-1251"},
        // Two words are enough, whatever the locale.
        {"two Cyrillic words, English locale", encodeAs(QStringLiteral("Привет мир"), "windows-1251"), QLocale(QLocale::English), "windows-1251"},
        // A short French sentence scores higher as Romanian ISO-8859-2 ("père" would read "pčre"):
        // the locale's family wins when it scores nearly as well, and only then.
        {"short French, English locale", encodeAs(QStringLiteral("Le père a décidé."), "ISO-8859-1"), QLocale(QLocale::English), "ISO-8859-1"},
        {"Czech, English locale", encodeAs(QStringLiteral("Schůzka byla přesunuta na příští týden."), "windows-1250"),
         QLocale(QLocale::English), "windows-1250"},
    };
    for (const Detection& d : detections) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(TextEncoding::detectLegacyCharset(d.bytes, d.locale), d.charset);
    }
}

TEST(TextEncoding, DecoderTakesItsBytesInPieces)
{
    struct Case {
        const char* name;
        QString text;
        const char* charset;
        QByteArray bytes;
    };
    ASSERT_EQ(test::encodeJohab(QStringLiteral("가한")), QByteArray("\x88\x61\xD0\x65"));
    const Case cases[] = {
        {"UTF-8", QStringLiteral("naïve 🎉 café"), "UTF-8", encodeAs(QStringLiteral("naïve 🎉 café"), "UTF-8")},
        {"UTF-16BE with a pair of surrogates", QStringLiteral("a🎉b"), "UTF-16BE", encodeAs(QStringLiteral("a🎉b"), "UTF-16BE")},
        {"Shift_JIS", QStringLiteral("会議は来週です"), "Shift_JIS", encodeAs(QStringLiteral("会議は来週です"), "Shift_JIS")},
        {"GB18030", chinese, "GB18030", encodeAs(chinese, "GB18030")},
        {"Johab, which ICU has no converter for", korean, "Johab", test::encodeJohab(korean)},
        // Each stray byte alone in Windows-1252 (U+FFFD for one it leaves unassigned), one that
        // ends the bytes unfinished too.
        {"UTF-8 with stray bytes", QStringLiteral("Müller’s \uFFFD café"), TextEncoding::utf8WithStrayBytes,
         QByteArray("M\xC3\xBCller\x92s \x81 caf\xE9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray& bytes = c.bytes;
        // Every split, one byte at a time: a character's bytes cross the cut.
        TextEncoding::Decoder decoder(c.charset, TextEncoding::Decoder::OnError::stop);
        ASSERT_TRUE(decoder.isValid());
        QString text;
        for (char byte : bytes)
            text += decoder.decode(QByteArrayView(&byte, 1));
        text += decoder.finish();
        EXPECT_FALSE(decoder.hasError());
        EXPECT_EQ(text, c.text);
    }
    // Johab's symbols are KS X 1001's, two rows to a lead byte: "（" is row 0x23, column 0x28.
    EXPECT_EQ(TextEncoding::decode("\xDA\x38", "Johab"), QStringLiteral("（"));
    EXPECT_EQ(TextEncoding::decode("x\xD3\x20y", "Johab"), QStringLiteral("x\uFFFD y"));

    // Stopping at a malformed sequence, or at one left incomplete at the end.
    TextEncoding::Decoder strict("UTF-8", TextEncoding::Decoder::OnError::stop);
    EXPECT_EQ(strict.decode("ok \xE9 no"), QStringLiteral("ok "));
    EXPECT_TRUE(strict.hasError());
    EXPECT_TRUE(strict.decode("more").isEmpty());
    TextEncoding::Decoder cut("UTF-8", TextEncoding::Decoder::OnError::stop);
    EXPECT_EQ(cut.decode("caf\xC3"), QStringLiteral("caf"));
    EXPECT_FALSE(cut.hasError());
    EXPECT_TRUE(cut.finish().isEmpty());
    EXPECT_TRUE(cut.hasError());
    // Replacing them instead.
    TextEncoding::Decoder lenient("UTF-8");
    EXPECT_EQ(lenient.decode("ok \xE9 yes") + lenient.finish(), QStringLiteral("ok \uFFFD yes"));
    EXPECT_FALSE(lenient.hasError());

    EXPECT_FALSE(TextEncoding::Decoder("no-such-charset").isValid());
    EXPECT_FALSE(TextEncoding::decode("abc", "no-such-charset"));
}

// Encoding into a named set gives its bytes, and nothing at all (no substitute byte) for a text
// the set cannot write or a set ICU does not know.
TEST(TextEncoding, EncodingWritesOnlyWhatTheSetHas)
{
    EXPECT_EQ(TextEncoding::encode(u"café", "ISO-8859-1"), QByteArray("caf\xE9"));
    EXPECT_EQ(TextEncoding::encode(u"café", "UTF-8"), QStringLiteral("café").toUtf8());
    EXPECT_EQ(TextEncoding::encode(u"", "ISO-8859-1"), QByteArray());
    EXPECT_FALSE(TextEncoding::encode(u"日本", "ISO-8859-1"));
    EXPECT_FALSE(TextEncoding::encode(u"café", "no-such-charset"));
    const std::optional<QByteArray> russianBytes = TextEncoding::encode(russian, "KOI8-R");
    ASSERT_TRUE(russianBytes);
    EXPECT_EQ(TextEncoding::decode(*russianBytes, "KOI8-R"), russian);
}
