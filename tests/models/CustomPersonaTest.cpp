// Personas: defaults of the record, the display name and label rules, trigger keywords, and
// the twelve persona templates with the persona each one makes.
#include "models/CustomPersona.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tanvo;

TEST(CustomPersona, DefaultsIncludeAnEmptyPresentTriggerPattern)
{
    const CustomPersona persona;
    EXPECT_EQ(persona.emoji(), QString::fromUtf16(u"\U0001F3AD"));
    EXPECT_EQ(persona.colorHex(), u"#8B5CF6");
    EXPECT_TRUE(persona.isEnabled());
    EXPECT_EQ(persona.sortOrder(), 0);
    // A fresh record has a pattern that is present and empty, while make() below leaves it absent.
    // Code that tests only for presence will see the two differently.
    ASSERT_TRUE(persona.triggerPattern().has_value());
    EXPECT_TRUE(persona.triggerPattern()->isEmpty());
    EXPECT_FALSE(persona.imageData());
    EXPECT_EQ(CustomPersona::schema().fields.size(), 13);

    const auto made = CustomPersona::make(QStringLiteral("Nora"), QString(), QStringLiteral("x"), QStringLiteral("#000"),
                                          QString(), QString(), QString());
    EXPECT_FALSE(made->triggerPattern());
    EXPECT_TRUE(made->isEnabled());
}

TEST(CustomPersona, DisplayNameTakesTheFirstNonBlankText)
{
    // Candidates are tried in the order name, short name, description, and the winner is trimmed.
    // In the second row "Ada" wins although a short name exists. When all three are blank, a fixed
    // title takes over.
    const struct {
        const char16_t* name;
        const char16_t* shortName;
        const char16_t* description;
        const char16_t* expected;
    } cases[] = {
        {u"   ", u" Nora ", u"Helper", u"Nora"},
        {u"\n Ada\t", u"A", u"", u"Ada"},
        {u"", u"", u" Reviews code \n", u"Reviews code"},
        {u" ", u"\n", u"\t", u"Untitled Persona"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(QString::fromUtf16(row.expected).toStdString());
        CustomPersona persona;
        persona.setName(QString::fromUtf16(row.name));
        persona.setShortName(QString::fromUtf16(row.shortName));
        persona.setPersonaDescription(QString::fromUtf16(row.description));
        EXPECT_EQ(persona.displayName(), QString::fromUtf16(row.expected));
    }
    CustomPersona unnamed;
    unnamed.setEmoji(QString());
    // The space between emoji and name stays even when the emoji is empty, so the label then
    // starts with a space.
    EXPECT_EQ(unnamed.labelWithEmoji(), u" Untitled Persona");
    EXPECT_EQ(CustomPersona().labelWithEmoji(), QString::fromUtf16(u"\U0001F3AD Untitled Persona"));
}

TEST(CustomPersona, TriggerKeywordsSplitAtCommasAndLineFeeds)
{
    CustomPersona persona;
    persona.setTriggerPattern(QStringLiteral("Budget, ROADMAP\n , q3 ,,"));
    // Splitting at commas and the line feed gives six pieces: "Budget", " ROADMAP", " ", " q3 "
    // and two empty ones. After trimming and lower-casing, the three blank pieces are dropped.
    EXPECT_EQ(persona.triggerKeywords(), (QStringList{"budget", "roadmap", "q3"}));
    persona.setTriggerPattern(QStringLiteral("\nÉtat, état\r\n"));
    // Lower-casing reaches beyond ASCII, the carriage return is trimmed away with the other white
    // space, and duplicates are kept.
    EXPECT_EQ(persona.triggerKeywords(), (QStringList{QStringLiteral("état"), QStringLiteral("état")}));
    persona.setTriggerPattern(std::nullopt);
    EXPECT_TRUE(persona.triggerKeywords().isEmpty());
    // A null string inside the optional still counts as present, and must give no keywords just
    // like an absent pattern.
    persona.setTriggerPattern(QString());
    EXPECT_TRUE(persona.triggerKeywords().isEmpty());
}

TEST(PersonaTemplates, TwelveUniqueTemplatesWithPromptsAndTheirTexts)
{
    const QList<PersonaTemplate>& templates = PersonaTemplate::all();
    ASSERT_EQ(templates.size(), 12);
    // The set drops repeated names, so it reaches twelve only if no two templates share one.
    QSet<QString> names;
    for (const PersonaTemplate& entry : templates) {
        SCOPED_TRACE(entry.name.toStdString());
        names.insert(entry.name);
        EXPECT_TRUE(entry.systemPrompt.startsWith(u"You are"));
        // Three blank-line breaks mean that a prompt has several separate sections, and a brace in
        // it would suggest a placeholder that was never filled in.
        EXPECT_GE(entry.systemPrompt.count(u"\n\n"), 3);
        EXPECT_FALSE(entry.systemPrompt.contains(u'{'));
        EXPECT_TRUE(entry.colorHex.startsWith(u'#'));
        EXPECT_EQ(entry.colorHex.size(), 7);
    }
    EXPECT_EQ(names.size(), 12);
    EXPECT_EQ(templates[0].name, u"Executive Briefer");
    // Emoji are compared by exact code units: this one carries the variation selector U+FE0F,
    // while the one at index 6 has none.
    EXPECT_EQ(templates[2].emoji, QString::fromUtf16(u"\u2694\uFE0F"));
    EXPECT_EQ(templates[6].emoji, QString::fromUtf16(u"\u23F1"));
    EXPECT_EQ(templates[11].name, u"The Editor");
    EXPECT_EQ(templates[1].welcomeMessage,
              QString::fromUtf16(u"Paste the transcript. Nothing slips by me \u2014 including the \u2018we should probably\u2026\u2019 stuff."));
}

TEST(PersonaTemplates, MakePersonaUsesTheFirstWordAsShortName)
{
    const PersonaTemplate& closer = PersonaTemplate::all()[3];
    const auto persona = closer.makePersona();
    EXPECT_EQ(persona->name(), u"The Closer");
    // The first word is taken as it is, even when it is only an article.
    EXPECT_EQ(persona->shortName(), u"The");
    EXPECT_EQ(persona->personaDescription(), closer.description);
    EXPECT_EQ(persona->systemPrompt(), closer.systemPrompt);
    EXPECT_TRUE(persona->isEnabled());
    // A persona made from a template has no trigger pattern at all, unlike a default-built one.
    EXPECT_FALSE(persona->triggerPattern());

    // A copy is changed, so the shared list of templates keeps its own name for this entry.
    PersonaTemplate spaced = closer;
    spaced.name = QStringLiteral("   ");
    // A name of spaces alone has no first word, and the whole name comes back untrimmed.
    EXPECT_EQ(spaced.shortName(), u"   ");
}
