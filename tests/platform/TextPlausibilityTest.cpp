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
