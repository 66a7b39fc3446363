// The plausibility measure that picks a legacy character set: sentences as people write them in
// many languages and scripts find nothing odd; the same sentences read in a wrong code page do.
// Add a row for every text that a right reading must pass or a wrong one must fail.
#include "platform/TextPlausibility.h"

#include <QString>

#include <gtest/gtest.h>

using namespace tanvo;

TEST(TextPlausibility, TextAsPeopleWriteItHasNothingOdd)
{
    const char16_t* const texts[] = {
        u"Le comité a décidé de reporter la réunion à la semaine prochaine; les élèves étaient très contents.",
        u"Die Größe der Änderungen überrascht uns. Wir müssen schnell handeln.",
        u"Zażółć gęślą jaźń — spotkanie przeniesiono na przyszły tydzień.",
        u"Schůzka byla přesunuta na příští týden.",
        u"İstanbul'da toplantı yapıldı; bütçe onaylandı.",
        u"Совещание перенесено на следующую неделю. Бюджет утверждён!",
        u"Зустріч перенесено на наступний тиждень, ґрунтовно і їжджу.",
        u"Η συνάντηση αναβλήθηκε για την επόμενη εβδομάδα.",
        u"会議は来週に延期されました。予算は承認され、スケジュールは変わりません。",
        u"会议推迟到下周举行。预算已获批准，时间表保持不变。",
        u"회의는 다음 주로 연기되었습니다. 예산은 승인되었습니다.",
        u"הפגישה נדחתה לשבוע הבא.",
        u"تم تأجيل الاجتماع إلى الأسبوع المقبل.",
        u"Cuộc họp đã được dời sang tuần sau.",
        u"การประชุมถูกเลื่อนไปสัปดาห์หน้า ที่ห้อง ๓ น้ำดื่มเตรียมไว้แล้ว ไม่ต้องนำมาเองนะคะ",
        u"The “final” budget costs €4,000 – see §3, 20 °C and 5 µm; Brand™ l·l don’t.",
        u"Ačiū už pagalbą, susitikimas perkeltas į kitą savaitę.",
        u"Sanāksme tiks pārcelta uz nākamo nedēļu, lūdzu sagatavojiet prezentāciju.",
        u"А. С. Пушкин и Ж. Верн: объявление о подъезде к агентству.",
        u"Будь ласка, надішліть зміни до договору до п'ятниці; її відповідь — у звіті.",
        u"Ъгълът на сградата е в съседния път.",
        u"大韓民國의 國會는 서울에 있습니다.",
        u"東京本社の会議室で、田中さんと打ち合わせをしました。",
        u"ใครจะไปไหนก็ได้ ผู้ใหญ่ให้สะใภ้ใช้ผ้าใหม่ เกาะนี้สวย ศักดิ์สิทธิ์",
        u"שלום לכם, הפגישה נקבעה ליום ראשון בבוקר.",
        u"Οι συμμετέχοντες συμφώνησαν στις αλλαγές.",
        u"שָׁלוֹם לָכֶם, בְּרֵאשִׁית בָּרָא",
        u"بِسْمِ اللَّهِ الرَّحْمَنِ الرَّحِيمِ",
        u"Die ÖBB-Züge, die PCs und die URLs der SBB.",
    };
    for (const char16_t* text : texts) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(TextPlausibility::assess(QString::fromUtf16(text)).penalty, 0);
    }
}

TEST(TextPlausibility, TextReadInTheWrongCodePageIsOdd)
{
    struct Case {
        const char* name;
        const char16_t* text;
    };
    const Case cases[] = {
        {"Polish in Windows-1252: symbols inside words", u"za¿ó³æ gêœl¹"},
        {"KOI8-R in Windows-1251: capitals inside words", u"уОЧЕЭБОЙЕ ОЕПЕОЕУЕОП"},
        {"Slovene in Windows-1252: è with š and ž", u"Ne vem, èe bo šel na sestanek. Jutri bo èas za pogovor o naèrtu."},
        {"Latin and Cyrillic letters in one word", u"Cafщ rщsumщ"},
        {"control characters and unmapped bytes", u"abc\u0085\u0093def \uFFFD"},
        {"Mac Cyrillic in Windows-1251", u"‘овещание перенесено. Ѓюджет утверждЮн, сроки остаютсЯ"},
        {"IBM866 in Windows-1251: box drawing inside words", u"Сютх∙рэшх яхЁхэхёхэю"},
        // Russian "Совещание перенесено" read as windows-874.
        {"Cyrillic in windows-874: vowel marks on vowels", u"ั๎โๅ๙เํ่ๅ ๏ๅ๐ๅํๅ๑ๅํ๎"},
        {"a Thai vowel written before no consonant", u"เ ไ"},
        // Chinese "王小明" read as Thai: a vowel after a Thai digit.
        {"Chinese in windows-874: ะ after a digit", u"อ๕ะกร๗"},
        // Chinese "陈秀兰" read as Korean: a Chinese character after Hangul in one word.
        {"Chinese in EUC-KR: hanja after Hangul", u"냈汲읊"},
        {"Thai in EUC-KR: kana among Hangul", u"청촛へ좀촛"},
        // Hebrew read in a Cyrillic page, Russian in a Hebrew one.
        {"Hebrew in windows-1251: no vowel in a long word", u"дфвйщд ргзъд"},
        {"Cyrillic signs after vowels", u"ваь оъда"},
        {"Russian in windows-1255: a final form inside a word", u"מגושאםטו ןונוםו"},
        {"a combining point on no letter", u"\u05C1מגושא"},
        {"a euro sign read in windows-1251", u"costs Ђ4,000 – we ship"},
        {"Lithuanian in windows-1252: a grave vowel before a vowel", u"Labas, aèiû"},
        // Arabic "مرحبا" read in windows-1255: four points on a dalet, two of them vowels, a shin
        // dot among them; "محمد" there: a meteg with no vowel.
        {"Hebrew points piled on one letter", u"\u05D3\u05B7\u05B8\u05BD\u05C1"},
        {"a meteg on a letter without a vowel", u"\u05D3\u05BD\u05D3\u05BF"},
        {"an Arabic vowel sign on a Latin letter", u"Plze\u064D"},
        // Arabic "تم تأجيل" read in windows-1253.
        {"small letters after capitals in one word", u"Κγ ΚΓΜνα"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(TextPlausibility::assess(QString::fromUtf16(c.text)).penalty, 0);
    }
}

TEST(TextPlausibility, CountsTheHangulThatKoreanIsWrittenIn)
{
    // "회의" is everyday Korean; "홻" is a syllable only random bytes give.
    const TextPlausibility::Assessment assessment = TextPlausibility::assess(u"회의 홻 韓");
    EXPECT_EQ(assessment.nonAsciiLetters, 4);
    EXPECT_EQ(assessment.hangulSyllables, 3);
    EXPECT_EQ(assessment.commonHangulSyllables, 2);
}

TEST(TextPlausibility, CountsTheKanaThatJapaneseIsWrittenIn)
{
    // Full-width hiragana, katakana and the long-vowel mark; not the half-width katakana that
    // bytes of Cyrillic or Thai read as Shift_JIS give, nor kanji.
    const TextPlausibility::Assessment assessment = TextPlausibility::assess(u"ログイン します ｶﾀｶﾅ 会議 ー");
    EXPECT_EQ(assessment.kana, 8);
    EXPECT_EQ(assessment.nonAsciiLetters, 14);
}

// Between two readings of the same bytes, the one in the characters real text of its script is
// written in costs less: common ideographs and syllables against rare ones, the letters an
// alphabet's language writes often against those it writes seldom.
TEST(TextPlausibility, CommonCharactersCostLessThanRareOnes)
{
    struct Case {
        const char* name;
        const char16_t* likely;
        const char16_t* unlikely;
    };
    const Case cases[] = {
        {"a Chinese name, and its bytes read as Big5", u"王小明", u"卼苤隴"},
        {"a Taiwanese name, and its bytes read as GBK", u"陳志明", u"蓬祥隴"},
        {"a Korean name, and Hangul of no name", u"김민수", u"갻뷁퀧"},
        {"Thai, and Thai of old letters and digits", u"ขอบคุณ", u"ฃฅ๕ฆ๗ฌ"},
        {"Latvian, and its bytes read as Western letters", u"Sanāksme tiks pārcelta uz nākamo nedēļu",
         u"Sanâksme tiks pârcelta uz nâkamo nedçïu"},
        {"Russian, and capitals throughout", u"совещание перенесено", u"СОВЕЩАНИЕ ПЕРЕНЕСЕНО"},
        {"a Chinese word, and its bytes read in the Arabic page", u"我们", u"خزأا"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(TextPlausibility::assess(QString::fromUtf16(c.likely)).cost(), TextPlausibility::assess(QString::fromUtf16(c.unlikely)).cost());
    }
}
