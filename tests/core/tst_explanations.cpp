/*
 * Pins the German explanation given for known kinds of validator and XML parser messages. A row of
 * the big table holds a message without its position lead, the id of its shape and the whole
 * expected text; ExplainMessage runs once per row and all of it is compared, so a changed word in
 * an explanation must be changed here too. A second table holds near misses that must stay
 * unexplained. The shape list is checked for well-formed, unrepeated ids, and the last test feeds
 * validator output from the corpus, rejoined from its lines, through the same two functions.
 */
#include "corpus.h"
#include "explanations.h"

#include <QRegularExpression>
#include <QtTest>

class TestExplanations : public QObject
{
    Q_OBJECT

private slots:
    void explainMessage_data();
    void explainMessage();
    void unknownMessage_data();
    void unknownMessage();
    // These two have no table slot and so run once. The first looks at the list of ids as a whole;
    // the second depends on the corpus being readable, which the table tests do not.
    void everyShapeListed();
    void corpusDocumentMessagesExplained();
};

// The messages as the validator wrote them in runs of
// "xmlstarlet val --err --xsd" (libxml2 2.9.14) or in the corpus, without
// their "FILE:LINE.COL: " lead.
void TestExplanations::explainMessage_data()
{
    // message is the input, shape the id that groups messages of one kind, expected the complete
    // text. Several rows may share a shape: the id says what is wrong, while the text also depends
    // on what the message names.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("expected");

    // Structure
    QTest::newRow("not expected, one of")
        << QStringLiteral("Element '{urn:x}Telefax': This element is not expected. Expected is one of ( {urn:x}Email, "
                          "{urn:x}Telefon, {urn:x}Probe ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral("An dieser Stelle erwartet wird »Email«, »Telefon« oder »Probe«, nicht »Telefax«. Vermutlich "
                          "fehlt davor eines dieser Elemente, oder »Telefax« steht doppelt oder an der falschen "
                          "Stelle.");
    // Without an Expected part nothing more may come at this point. The text therefore calls the
    // element surplus instead of naming something missing, as the row above does.
    QTest::newRow("not expected, nothing named")
        << QStringLiteral("Element 'customer': This element is not expected.") << QStringLiteral("element-not-expected")
        << QStringLiteral("Das Element »customer« ist hier zu viel: an dieser Stelle darf kein weiteres Element mehr "
                          "folgen. Vermutlich steht es doppelt (öfter, als das Schema erlaubt) oder an der falschen "
                          "Stelle.");
    // Both local names are boo and only the braces differ. Compared by local name alone the text
    // would ask for »boo« in place of »boo«, so equal names in different namespaces get a text
    // that spells out both namespaces.
    QTest::newRow("not expected, other namespace")
        << QStringLiteral(
               "Element '{urn:test:bar}boo': This element is not expected. Expected is ( {urn:test:foo}boo ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral("Das Element »boo« steht in einem anderen Namensraum als erwartet: erwartet wird »boo« im "
                          "Namensraum »urn:test:foo« (hier steht es im Namensraum »urn:test:bar«).");
    // ##other{urn:test:foo}* names no element: it stands for elements outside that namespace. The
    // namespace has to be taken from the braces and the star left out; treating the entry as a
    // name would print the raw notation.
    QTest::newRow("not expected, wildcard of other namespaces")
        << QStringLiteral("Element 'moo': This element is not expected. Expected is ( ##other{urn:test:foo}* ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral("An dieser Stelle erwartet wird ein Element aus einem anderen Namensraum als »urn:test:foo«, "
                          "nicht »moo«.");
    // The element complained about is the parent, doc, not the child. c is only the next element
    // due; more may be missing, which is why the text says at least one.
    QTest::newRow("missing child, one")
        << QStringLiteral("Element 'doc': Missing child element(s). Expected is ( c ).")
        << QStringLiteral("missing-child-element")
        << QStringLiteral("Im Element »doc« fehlt mindestens ein Unterelement; als Nächstes erwartet wird »c«.");
    // Names before the last are joined by commas and the last by »oder«: a, b, c becomes »a«, »b«
    // oder »c«. With one name, as in the row above, neither appears.
    QTest::newRow("missing child, one of three")
        << QStringLiteral("Element 'doc': Missing child element(s). Expected is one of ( a, b, c ).")
        << QStringLiteral("missing-child-element")
        << QStringLiteral("Im Element »doc« fehlt mindestens ein Unterelement; als Nächstes erwartet wird »a«, »b« "
                          "oder »c«.");
    // With nothing named, the sentence must end after its first half; the semicolon and the words
    // about what comes next belong to the list and go with it.
    QTest::newRow("missing child, nothing named")
        << QStringLiteral("Element '{urn:test:foo}foo': Missing child element(s).")
        << QStringLiteral("missing-child-element")
        << QStringLiteral("Im Element »foo« fehlt mindestens ein Unterelement.");
    // The message offers no allowed names. Where no similar name is suggested, the advice is
    // general: check the spelling or remove the attribute. The row with schemeId further down
    // shows the other outcome.
    QTest::newRow("attribute not allowed")
        << QStringLiteral("Element 'barC', attribute 'attr': The attribute 'attr' is not allowed.")
        << QStringLiteral("attribute-not-allowed")
        << QStringLiteral("Das Attribut »attr« ist im Element »barC« nicht erlaubt. Prüfen Sie die Schreibweise (auch "
                          "Groß- und Kleinschreibung), oder entfernen Sie es.");
    // The namespace holds slashes and a colon, so the local name is what follows the closing
    // brace, not what follows some separator. The attribute's namespace is told because it can be
    // the reason for the refusal; the element is named without its own.
    QTest::newRow("attribute with namespace not allowed")
        << QStringLiteral("Element '{http://example.com/xsd/ns}foo', attribute '{http://example.com/xsd/ns}id': The "
                          "attribute '{http://example.com/xsd/ns}id' is not allowed.")
        << QStringLiteral("attribute-not-allowed")
        << QStringLiteral("Das Attribut »id« im Namensraum »http://example.com/xsd/ns« ist im Element »foo« nicht "
                          "erlaubt. Prüfen Sie die Schreibweise (auch Groß- und Kleinschreibung), oder entfernen Sie "
                          "es.");
    // The lead names only the element. The attribute's name stands in the body alone, because the
    // attribute itself is absent from the document.
    QTest::newRow("attribute required") << QStringLiteral(
        "Element 'barA': The attribute 'attr' is required but missing.")
                                        << QStringLiteral("attribute-required")
                                        << QStringLiteral("Im Element »barA« fehlt das Pflichtattribut »attr«.");
    // No braces means no namespace, and the text says so in words: a root element that merely
    // lacks its namespace declaration looks right by name and still matches nothing in the schema.
    QTest::newRow("unknown root element")
        << QStringLiteral("Element 'foo': No matching global declaration available for the validation root.")
        << QStringLiteral("unknown-root-element")
        << QStringLiteral(
               "Das oberste Element »foo«, ohne Namensraum, ist im Schema nicht vorgesehen. Vermutlich passt "
               "das gewählte Schema nicht zu dieser Datei, oder Name oder Namensraum des Elements sind "
               "falsch.");
    QTest::newRow("unknown root element with namespace")
        << QStringLiteral("Element '{foo}a': No matching global declaration available for the validation root.")
        << QStringLiteral("unknown-root-element")
        << QStringLiteral(
               "Das oberste Element »a« im Namensraum »foo« ist im Schema nicht vorgesehen. Vermutlich passt "
               "das gewählte Schema nicht zu dieser Datei, oder Name oder Namensraum des Elements sind "
               "falsch.");
    QTest::newRow("text in element-only content")
        << QStringLiteral("Element '{urn:x}Probe': Character content other than whitespace is not allowed because the "
                          "content type is 'element-only'.")
        << QStringLiteral("text-in-element-only")
        << QStringLiteral("Im Element »Probe« ist kein Text erlaubt, nur Unterelemente.");
    // This wording has a comma before because, the element-only one above has none. Each has to be
    // recognised as it is written.
    QTest::newRow("text in empty element")
        << QStringLiteral("Element '{urn:x}Leer': Character content is not allowed, because the content type is empty.")
        << QStringLiteral("text-in-empty-element")
        << QStringLiteral("Das Element »Leer« muss leer sein; Text ist darin nicht erlaubt.");
    // Differs from the row above in its first word only, Element instead of Character, yet has a
    // shape of its own, since here it is child elements and not text that have to go.
    QTest::newRow("element in empty element")
        << QStringLiteral("Element '{urn:x}Leer': Element content is not allowed, because the content type is empty.")
        << QStringLiteral("element-in-empty-element")
        << QStringLiteral("Das Element »Leer« muss leer sein; Unterelemente sind darin nicht erlaubt.");
    // This message and the next differ in their endings, one about content of a simple type, the
    // other about a simple type itself. For the person with the document the cure is the same, so
    // both lead to one shape and one text.
    QTest::newRow("element in simple content")
        << QStringLiteral("Element 'title': Element content is not allowed, because the content type is a simple type "
                          "definition.")
        << QStringLiteral("element-in-simple-content")
        << QStringLiteral("Das Element »title« darf nur einen Wert als Text enthalten, keine Unterelemente.");
    QTest::newRow("element in simple type")
        << QStringLiteral("Element '{urn:x}Anzahl': Element content is not allowed, because the type definition is "
                          "simple.")
        << QStringLiteral("element-in-simple-content")
        << QStringLiteral("Das Element »Anzahl« darf nur einen Wert als Text enthalten, keine Unterelemente.");
    // The message does not say whether text or elements were found, so the explanation speaks of
    // content in general.
    QTest::newRow("content in nil element")
        << QStringLiteral("Element '{urn:x}Nil': Neither character nor element content is allowed because the element "
                          "is 'nilled'.")
        << QStringLiteral("content-in-nil-element")
        << QStringLiteral("Das Element »Nil« ist mit xsi:nil=\"true\" als leer gekennzeichnet und darf daher keinen "
                          "Inhalt haben.");
    QTest::newRow("element not nillable")
        << QStringLiteral("Element 'n': The element is not 'nillable'.") << QStringLiteral("element-not-nillable")
        << QStringLiteral("Das Element »n« darf nicht mit xsi:nil als leer gekennzeichnet werden; es braucht einen "
                          "Inhalt.");
    // Refused for another reason than in the row above: the element may well be nillable, but a
    // prescribed value cannot hold for an element without content. The two reasons keep separate
    // shapes.
    QTest::newRow("nil element with fixed value")
        << QStringLiteral("Element 'n': The element cannot be 'nilled' because there is a fixed value constraint "
                          "defined for it.")
        << QStringLiteral("nil-element-with-fixed-value")
        << QStringLiteral("Das Element »n« hat einen fest vorgeschriebenen Wert und darf daher nicht mit xsi:nil als "
                          "leer gekennzeichnet werden.");
    // For an element the message says actual value, for an attribute, in the next row, only value.
    // Both lead to fixed-value-mismatch, and the subject of the message decides which place the
    // explanation names.
    QTest::newRow("fixed element value")
        << QStringLiteral("Element '{urn:x}Fest': The actual value 'abd' does not match the fixed value constraint "
                          "'abc'.")
        << QStringLiteral("fixed-value-mismatch")
        << QStringLiteral("Der Wert »abd« im Element »Fest« ist falsch: vorgeschrieben ist genau »abc«.");
    QTest::newRow("fixed attribute value")
        << QStringLiteral("Element '{urn:x}Probe', attribute 'f': The value 'y' does not match the fixed value "
                          "constraint 'x'.")
        << QStringLiteral("fixed-value-mismatch")
        << QStringLiteral(
               "Der Wert »y« im Attribut »f« des Elements »Probe« ist falsch: vorgeschrieben ist genau »x«.");
    // No value is quoted, because the trouble is the presence of child elements. That is why this
    // case does not share the shape of the two rows above.
    QTest::newRow("fixed value with elements")
        << QStringLiteral("Element 'f': The content must not contain element nodes since there is a fixed value "
                          "constraint.")
        << QStringLiteral("fixed-value-with-elements")
        << QStringLiteral(
               "Das Element »f« hat einen fest vorgeschriebenen Wert und darf keine Unterelemente enthalten.");
    // A strict wildcard admits an attribute only if the schema declares it. The namespace is named
    // because a declaration is looked up by namespace and name together.
    QTest::newRow("undeclared attribute")
        << QStringLiteral("Element '{http://FOO}elem.strict', attribute '{http://FOO}barB': No matching global "
                          "attribute declaration available, but demanded by the strict wildcard.")
        << QStringLiteral("undeclared-attribute")
        << QStringLiteral("Das Attribut »barB« im Namensraum »http://FOO« im Element »elem.strict« ist im Schema nicht "
                          "beschrieben und deshalb nicht erlaubt.");
    QTest::newRow("undeclared element")
        << QStringLiteral("Element '{urn:y}Extra': No matching global element declaration available, but demanded by "
                          "the strict wildcard.")
        << QStringLiteral("undeclared-element")
        << QStringLiteral("Das Element »Extra« im Namensraum »urn:y« ist im Schema nicht beschrieben und deshalb an "
                          "dieser Stelle nicht erlaubt.");
    QTest::newRow("no declaration") << QStringLiteral("Element 'x': No matching declaration available.")
                                    << QStringLiteral("no-declaration")
                                    << QStringLiteral("Für das Element »x« gibt es im Schema keine Beschreibung.");
    // The two abstract cases call for different steps. An abstract element must be replaced by
    // another element; with an abstract type, in the next row, the element stays and needs
    // xsi:type. One shape for both would give wrong advice for one of them.
    QTest::newRow("abstract element")
        << QStringLiteral("Element 'Basis': The element declaration is abstract.") << QStringLiteral("abstract-element")
        << QStringLiteral("Das Element »Basis« ist nur ein Oberbegriff und darf nicht selbst im Dokument stehen; "
                          "verwenden Sie eines der dafür vorgesehenen Elemente.");
    QTest::newRow("abstract type")
        << QStringLiteral("Element 'Geraet': The type definition is abstract.") << QStringLiteral("abstract-type")
        << QStringLiteral("Für das Element »Geraet« muss mit dem Attribut xsi:type angegeben werden, welche genaue Art "
                          "gemeint ist.");
    // The unknown thing is the type, so the text names Waage without its namespace and leaves out
    // the element Geraet.
    QTest::newRow("unknown xsi:type") << QStringLiteral(
        "Element 'Geraet': The QName value '{urn:x}Waage' of the xsi:type attribute does not resolve "
        "to a type definition.") << QStringLiteral("unknown-xsi-type")
                                      << QStringLiteral(
                                             "Der mit xsi:type angegebene Typ »Waage« ist im Schema nicht bekannt.");
    // Unlike in the row above the type exists but does not fit this element, so here the text has
    // to name both the type and the element.
    QTest::newRow("xsi:type not allowed")
        << QStringLiteral("Element 'Geraet': The type definition '{urn:x}Waage', specified by xsi:type, is blocked or "
                          "not validly derived from the type definition of the element declaration.")
        << QStringLiteral("xsi-type-not-allowed")
        << QStringLiteral("Der mit xsi:type angegebene Typ »Waage« ist für das Element »Geraet« nicht erlaubt.");
    // The prefix is derived from the value: zz:x is split at the colon and zz is used twice, as
    // the prefix and inside the missing declaration xmlns:zz.
    QTest::newRow("undeclared prefix in a value")
        << QStringLiteral("Element 'Probe', attribute 'q': The QName value 'zz:x' has no corresponding namespace "
                          "declaration in scope.")
        << QStringLiteral("undeclared-prefix-in-value")
        << QStringLiteral("Der Wert »zz:x« im Attribut »q« des Elements »Probe« verwendet das Präfix »zz«, für das "
                          "keine Angabe xmlns:zz=\"…\" vorhanden ist.");

    // Values and their types
    QTest::newRow("int") << QStringLiteral(
        "Element '{urn:x}Anzahl': '1.5' is not a valid value of the atomic type 'xs:int'.")
                         << QStringLiteral("value-not-atomic-type")
                         << QStringLiteral(
                                "Der Wert »1.5« im Element »Anzahl« ist ungültig: erwartet wird eine ganze Zahl von "
                                "-2147483648 bis 2147483647.");
    // The date has the right form, so the text does not demand the form again but names the part
    // that fails, month 13, and the months there are. Rows further down fail on the day and on the
    // hour.
    QTest::newRow("date")
        << QStringLiteral("Element '{urn:x}Datum': '2024-13-01' is not a valid value of the atomic type 'xs:date'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral("Der Wert »2024-13-01« im Element »Datum« ist ungültig: die Form JJJJ-MM-TT stimmt, aber "
                          "einen Monat 13 gibt es nicht (Monate 01 bis 12).");
    // A date alone lacks the T and the time, so the form itself is wrong. Nothing in it can be
    // called an impossible day or hour, and the expected form is given instead.
    QTest::newRow("dateTime")
        << QStringLiteral("Element '{urn:x}Zeit': '2024-01-01' is not a valid value of the atomic type 'xs:dateTime'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral("Der Wert »2024-01-01« im Element »Zeit« ist ungültig: erwartet wird ein Zeitpunkt der Form "
                          "JJJJ-MM-TTThh:mm:ss.");
    QTest::newRow("boolean") << QStringLiteral(
        "Element '{urn:x}Ok': 'ja' is not a valid value of the atomic type 'xs:boolean'.")
                             << QStringLiteral("value-not-atomic-type")
                             << QStringLiteral(
                                    "Der Wert »ja« im Element »Ok« ist ungültig: erwartet wird ein Wahrheitswert "
                                    "(true/false/1/0).");
    // Two parts follow each other here: what xs:decimal demands, with 12.5 as an example, and a
    // guess made from the value. 1,5 has a comma and no point, so only a decimal comma is
    // suspected and turned into a point: 1.5.
    QTest::newRow("decimal with comma")
        << QStringLiteral("Element '{urn:x}Wert': '1,5' is not a valid value of the atomic type 'xs:decimal'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral("Der Wert »1,5« im Element »Wert« ist ungültig: erwartet wird eine Dezimalzahl mit Punkt als "
                          "Trennzeichen, z. B. »12.5«. Vermutlich ist die Zahl mit Dezimalkomma geschrieben; in XML "
                          "steht sie ohne Tausendertrennzeichen und mit Punkt vor den Nachkommastellen: »1.5«.");
    // 0 is a proper integer, so the text has to state the bound: xs:positiveInteger starts at 1.
    // The place is told as attribute and element because the subject names both.
    QTest::newRow("attribute of a built-in type")
        << QStringLiteral("Element '{urn:x}Probe', attribute 'nr': '0' is not a valid value of the atomic type "
                          "'xs:positiveInteger'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral("Der Wert »0« im Attribut »nr« des Elements »Probe« ist ungültig: erwartet wird eine ganze "
                          "Zahl ab 1.");
    // Of a type the schema defines, the message gives the name alone, so its rules cannot be told.
    // The value has neither comma nor point, so no guess about German spelling follows.
    QTest::newRow("named type of the schema")
        << QStringLiteral("Element 'val': '- 1' is not a valid value of the atomic type 'myDecimal'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral("Der Wert »- 1« im Element »val« ist ungültig: erwartet wird ein Wert der Art »myDecimal«.");
    // A local type has no name, so nothing can be said about what is expected and the sentence
    // ends after »ungültig«. The value abc gives no hint to add either.
    QTest::newRow("local atomic type") << QStringLiteral(
        "Element 'v': 'abc' is not a valid value of the local atomic type.")
                                       << QStringLiteral("value-not-atomic-type")
                                       << QStringLiteral("Der Wert »abc« im Element »v« ist ungültig.");
    // This wording leaves out the value. The text then speaks of the content of the element
    // instead of showing an empty pair of quotes.
    QTest::newRow("character content")
        << QStringLiteral("Element 'v': The character content is not a valid value of the atomic type 'xs:gYear'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral("Der Inhalt des Elements »v« ist ungültig: erwartet wird eine Jahreszahl der Form JJJJ.");
    QTest::newRow("list type")
        << QStringLiteral(
               "Element '{http://FOO}foo': '1 2' is not a valid value of the list type '{http://FOO}type.A'.")
        << QStringLiteral("value-not-list-type")
        << QStringLiteral("Der Wert »1 2« im Element »foo« ist keine gültige Liste der Art »type.A«: erwartet werden "
                          "durch Leerzeichen getrennte Einträge, von denen jeder für sich gültig ist.");
    // Without a type name the words »der Art …« have to go as well, while the reminder about
    // blanks between entries stays.
    QTest::newRow("local list type")
        << QStringLiteral("Element 'Probe', attribute 'lst': '1 2 3' is not a valid value of the local list type.")
        << QStringLiteral("value-not-list-type")
        << QStringLiteral("Der Wert »1 2 3« im Attribut »lst« des Elements »Probe« ist keine gültige Liste: erwartet "
                          "werden durch Leerzeichen getrennte Einträge, von denen jeder für sich gültig ist.");
    QTest::newRow("union type")
        << QStringLiteral("Element '{http://FOO}foo': 'tiny' is not a valid value of the union type "
                          "'{http://FOO}fooType.B'.")
        << QStringLiteral("value-not-union-type")
        << QStringLiteral("Der Wert »tiny« im Element »foo« passt zu keiner der erlaubten Wertarten von »fooType.B«.");
    // The value starts and ends with a line break. It has to be matched across lines and shown
    // unchanged; the corpus test relies on the same when it joins the lines of a message again.
    QTest::newRow("local union type, value over lines")
        << QStringLiteral("Element '{urn:test:foo}ELEMENTS': '\n\t5\n' is not a valid value of the local union type.")
        << QStringLiteral("value-not-union-type")
        << QStringLiteral("Der Wert »\n\t5\n« im Element »ELEMENTS« passt zu keiner der erlaubten Wertarten.");

    // Restrictions of values
    QTest::newRow("pattern")
        << QStringLiteral("Element '{urn:x}Code': [facet 'pattern'] The value '12a' is not accepted by the pattern "
                          "'[0-9]+'.")
        << QStringLiteral("facet-pattern")
        << QStringLiteral("Der Wert »12a« im Element »Code« hat nicht die vorgeschriebene Form: er muss dem Muster "
                          "»[0-9]+« entsprechen.");
    // The set is taken apart into its quoted entries: {'a', 'b', 'd'} becomes »a«, »b«, »d«, in
    // the order of the message and without an »oder«.
    QTest::newRow("enumeration")
        << QStringLiteral("Element 'foo': [facet 'enumeration'] The value 'c' is not an element of the set {'a', 'b', "
                          "'d'}.")
        << QStringLiteral("facet-enumeration")
        << QStringLiteral("Der Wert »c« im Element »foo« ist nicht erlaubt; erlaubt sind nur: »a«, »b«, »d«.");
    // One allowed value needs the singular, »erlaubt ist nur«, without the colon that introduces a
    // list.
    QTest::newRow("enumeration of one") << QStringLiteral(
        "Element 'Art': [facet 'enumeration'] The value 'C' is not an element of the set {'A'}.")
                                        << QStringLiteral("facet-enumeration")
                                        << QStringLiteral(
                                               "Der Wert »C« im Element »Art« ist nicht erlaubt; erlaubt ist nur »A«.");
    // This message gives the length without the value, so there is nothing to compare it with and
    // the unit is characters. Zeichen has no separate plural, so 1 and 2 read alike.
    QTest::newRow("length")
        << QStringLiteral("Element 'hex3': [facet 'length'] The value has a length of '1'; this differs from the "
                          "allowed length of '2'.")
        << QStringLiteral("facet-length")
        << QStringLiteral("Der Inhalt des Elements »hex3« hat 1 Zeichen, vorgeschrieben sind genau 2 Zeichen.");
    QTest::newRow("maxLength")
        << QStringLiteral("Element '{urn:x}Kurz': [facet 'maxLength'] The value has a length of '13'; this exceeds "
                          "the allowed maximum length of '10'.")
        << QStringLiteral("facet-max-length")
        << QStringLiteral("Der Inhalt des Elements »Kurz« ist zu lang: 13 Zeichen, erlaubt sind höchstens 10 Zeichen.");
    // The attribute message quotes the value, so the stated length can be compared with it: abc
    // has 3 characters and a length of 3, and characters is the right unit. The next two rows show
    // where the two differ.
    QTest::newRow("maxLength of an attribute")
        << QStringLiteral("Element '{urn:x}Probe', attribute 'kurz': [facet 'maxLength'] The value 'abc' has a length "
                          "of '3'; this exceeds the allowed maximum length of '2'.")
        << QStringLiteral("facet-max-length")
        << QStringLiteral("Der Wert »abc« im Attribut »kurz« des Elements »Probe« ist zu lang: 3 Zeichen, erlaubt sind "
                          "höchstens 2 Zeichen.");
    // The value has 5 characters but a stated length of 3, which is the number of entries between
    // the blanks. Calling them characters would contradict what the reader can count.
    QTest::newRow("maxLength of a list counts entries")
        << QStringLiteral("Element 'Probe', attribute 'lst': [facet 'maxLength'] The value '1 2 3' has a length of "
                          "'3'; this exceeds the allowed maximum length of '2'.")
        << QStringLiteral("facet-max-length")
        << QStringLiteral("Der Wert »1 2 3« im Attribut »lst« des Elements »Probe« ist zu lang: 3 Einträge, erlaubt "
                          "sind höchstens 2 Einträge.");
    // 0A0B0C has 6 characters and a stated length of 3: two hexadecimal digits make one byte, and
    // the text counts bytes.
    QTest::newRow("length of binary data counts bytes")
        << QStringLiteral("Element 'b', attribute 'h': [facet 'length'] The value '0A0B0C' has a length of '3'; this "
                          "differs from the allowed length of '2'.")
        << QStringLiteral("facet-length")
        << QStringLiteral("Der Wert »0A0B0C« im Attribut »h« des Elements »b« hat 3 Bytes, vorgeschrieben sind genau 2 "
                          "Bytes.");
    QTest::newRow("minLength")
        << QStringLiteral("Element '{urn:x}Kurz': [facet 'minLength'] The value has a length of '1'; this underruns "
                          "the allowed minimum length of '2'.")
        << QStringLiteral("facet-min-length")
        << QStringLiteral("Der Inhalt des Elements »Kurz« ist zu kurz: 1 Zeichen, nötig sind mindestens 2 Zeichen.");
    // The limit stands in parentheses and quotes and is taken over as written. -0.1 is below 0,
    // and 0 itself would be allowed, hence »mindestens«.
    QTest::newRow("minInclusive") << QStringLiteral(
        "Element 'val': [facet 'minInclusive'] The value '-0.1' is less than the minimum value "
        "allowed ('0').") << QStringLiteral("facet-min-inclusive")
                                  << QStringLiteral(
                                         "Der Wert »-0.1« im Element »val« ist zu klein: er muss mindestens 0 sein.");
    QTest::newRow("maxInclusive")
        << QStringLiteral("Element '{urn:x}Prozent': [facet 'maxInclusive'] The value '100.123' is greater than the "
                          "maximum value allowed ('100').")
        << QStringLiteral("facet-max-inclusive")
        << QStringLiteral("Der Wert »100.123« im Element »Prozent« ist zu groß: er darf höchstens 100 sein.");
    // The value equals the limit, and that is the point: with an exclusive limit 0 is already too
    // small. »größer als« must not be replaced by »mindestens«, which would call the refused value
    // allowed.
    QTest::newRow("minExclusive") << QStringLiteral(
        "Element '{urn:x}Pos': [facet 'minExclusive'] The value '0' must be greater than '0'.")
                                  << QStringLiteral("facet-min-exclusive")
                                  << QStringLiteral(
                                         "Der Wert »0« im Element »Pos« ist zu klein: er muss größer als 0 sein.");
    QTest::newRow("maxExclusive") << QStringLiteral(
        "Element '{urn:x}Pos': [facet 'maxExclusive'] The value '10' must be less than '10'.")
                                  << QStringLiteral("facet-max-exclusive")
                                  << QStringLiteral(
                                         "Der Wert »10« im Element »Pos« ist zu groß: er muss kleiner als 10 sein.");
    // totalDigits limits the digits of the whole number, fractionDigits in the next row only those
    // after the point. »insgesamt« keeps the two apart for the reader.
    QTest::newRow("totalDigits")
        << QStringLiteral("Element 'val': [facet 'totalDigits'] The value '0.123' has more digits than are allowed "
                          "('2').")
        << QStringLiteral("facet-total-digits")
        << QStringLiteral("Der Wert »0.123« im Element »val« hat zu viele Ziffern: erlaubt sind höchstens 2 Ziffern "
                          "insgesamt.");
    QTest::newRow("fractionDigits")
        << QStringLiteral("Element '{urn:x}Prozent': [facet 'fractionDigits'] The value '100.123' has more fractional "
                          "digits than are allowed ('2').")
        << QStringLiteral("facet-fraction-digits")
        << QStringLiteral("Der Wert »100.123« im Element »Prozent« hat zu viele Nachkommastellen: erlaubt sind "
                          "höchstens 2 Nachkommastellen.");
    // A limit of 1 changes the sentence in two places, »erlaubt ist« for »erlaubt sind« and
    // Nachkommastelle for Nachkommastellen. 2.55 has two such digits, one too many.
    QTest::newRow("fractionDigits 1")
        << QStringLiteral("Element 'Probe', attribute 'num': [facet 'fractionDigits'] The value '2.55' has more "
                          "fractional digits than are allowed ('1').")
        << QStringLiteral("facet-fraction-digits")
        << QStringLiteral("Der Wert »2.55« im Attribut »num« des Elements »Probe« hat zu viele Nachkommastellen: "
                          "erlaubt ist höchstens 1 Nachkommastelle.");
    // A facet without an explanation of its own falls to a general shape. The facet's name is put
    // in as it stands, so something is said even where neither value nor limit is given.
    QTest::newRow("other restriction")
        << QStringLiteral("Element 'v': [facet 'whiteSpace'] The value is not facet-valid.")
        << QStringLiteral("facet-other")
        << QStringLiteral("Der Inhalt des Elements »v« erfüllt die Vorgabe »whiteSpace« des Schemas nicht.");

    // Unique values and references between them
    QTest::newRow("duplicate unique value")
        << QStringLiteral("Element '{http://www.blackperl.com/XML/ChangeLog}description': Duplicate key-sequence "
                          "['PL'] in unique identity-constraint "
                          "'{http://www.blackperl.com/XML/ChangeLog}changelogDescriptionLangConstraint'.")
        << QStringLiteral("duplicate-key")
        << QStringLiteral("Im Element »description« kommt der Wert »PL« ein weiteres Mal vor; jeder Wert darf nur "
                          "einmal vorkommen (Regel »changelogDescriptionLangConstraint«).");
    // Two fields make up this key, so neither 1 nor a has to be unique alone; the pair has. The
    // text says Wertkombination and lists both. The constraint is a key here and unique in the row
    // above, and both lead to the same shape.
    QTest::newRow("duplicate key of two fields")
        << QStringLiteral("Element 'Probe': Duplicate key-sequence ['1', 'a'] in key identity-constraint 'ProbeKey'.")
        << QStringLiteral("duplicate-key")
        << QStringLiteral("Im Element »Probe« kommt die Wertkombination »1«, »a« ein weiteres Mal vor; jeder Wert darf "
                          "nur einmal vorkommen (Regel »ProbeKey«).");
    // A reference without target and an ambiguous one, in the next row, begin differently but end
    // alike. The opening words decide the shape; the value and the rule's name stand in the same
    // places in both.
    QTest::newRow("reference without target")
        << QStringLiteral("Element 'Part': No match found for key-sequence ['B'] of keyref 'PartRefCountryDummy'.")
        << QStringLiteral("keyref-without-target")
        << QStringLiteral("Das Element »Part« verweist auf den Wert »B«, aber einen Eintrag mit diesem Wert gibt es "
                          "nicht (Regel »PartRefCountryDummy«).");
    QTest::newRow("ambiguous reference")
        << QStringLiteral("Element 'Verweis': More than one match found for key-sequence ['7'] of keyref 'VerweisRef'.")
        << QStringLiteral("keyref-ambiguous")
        << QStringLiteral("Das Element »Verweis« verweist auf den Wert »7«, aber diesen Wert gibt es mehrmals, so dass "
                          "der Verweis nicht eindeutig ist (Regel »VerweisRef«).");
    // A key, unlike a unique constraint, demands that its fields are all present. The message does
    // not say which one is absent, so the text speaks only of a missing detail and names the rule.
    QTest::newRow("key field missing")
        << QStringLiteral("Element 'Probe': Not all fields of key identity-constraint 'ProbeKey' evaluate to a node.")
        << QStringLiteral("key-field-missing")
        << QStringLiteral("Im Element »Probe« fehlt eine Angabe, die zur eindeutigen Kennzeichnung nötig ist (Regel "
                          "»ProbeKey«).");
    // Nr is the field's XPath and is shown as it stands. Here the field occurs too often; in the
    // next row it has child elements. Both messages begin alike, so their endings make the
    // difference.
    QTest::newRow("key field repeated")
        << QStringLiteral("Element 'Probe': The XPath 'Nr' of a field of key identity-constraint 'ProbeKey' evaluates "
                          "to a node-set with more than one member.")
        << QStringLiteral("key-field-repeated")
        << QStringLiteral("Im Element »Probe« kommt »Nr« mehrmals vor; zur eindeutigen Kennzeichnung (Regel "
                          "»ProbeKey«) darf es nur einmal vorkommen.");
    QTest::newRow("key field not simple")
        << QStringLiteral("Element 'Probe': The XPath 'Nr' of a field of unique identity-constraint 'U' does evaluate "
                          "to a node of non-simple type.")
        << QStringLiteral("key-field-not-simple")
        << QStringLiteral("Im Element »Probe« darf »Nr« zur eindeutigen Kennzeichnung (Regel »U«) nur einen einfachen "
                          "Wert enthalten, keine Unterelemente.");
    // Unlike the rows so far this message has no »Element '…':« lead and gives only the ID. The
    // text therefore cannot say which element carries it.
    QTest::newRow("duplicate ID")
        << QStringLiteral("ID p1 already defined") << QStringLiteral("duplicate-id")
        << QStringLiteral("Die Kennung »p1« ist im Dokument schon einmal vergeben; jede Kennung (ID) darf nur einmal "
                          "vorkommen.");
    // The message gives the attribute and a line, but the text shows the attribute only. The
    // IDREFS row that follows has another opening and no line, and has to yield the same shape and
    // sentence.
    QTest::newRow("unknown ID")
        << QStringLiteral("attribute r line 2 references an unknown ID \"nix\"")
        << QStringLiteral("unknown-id-reference")
        << QStringLiteral("Das Attribut »r« verweist auf die Kennung »nix«, die es im Dokument nicht gibt.");
    QTest::newRow("unknown ID of IDREFS")
        << QStringLiteral("IDREFS attribute rs references an unknown ID \"zz\"")
        << QStringLiteral("unknown-id-reference")
        << QStringLiteral("Das Attribut »rs« verweist auf die Kennung »zz«, die es im Dokument nicht gibt.");

    // The XML itself
    QTest::newRow("tag mismatch")
        << QStringLiteral("Opening and ending tag mismatch: b line 1 and a") << QStringLiteral("tag-mismatch")
        << QStringLiteral(
               "Das Element »b« aus Zeile 1 wird nicht richtig geschlossen: hier steht »</a>« statt »</b>«.");
    // unparsable is no tag name but what the parser writes when it could not read an end tag.
    // Taken literally, the text would claim that such a tag stands there; instead it only asks for
    // the end tag of a.
    QTest::newRow("tag mismatch, end tag cut off")
        << QStringLiteral("Opening and ending tag mismatch: a line 1 and unparsable") << QStringLiteral("tag-mismatch")
        << QStringLiteral("Das Element »a« aus Zeile 1 wird nicht richtig geschlossen: es fehlt »</a>«.");
    // The two names are equal because the message leaves out prefixes. The usual text would ask
    // for the end tag of c instead of the end tag of c, so the prefix is named as the difference.
    QTest::newRow("tag mismatch, other prefix")
        << QStringLiteral("Opening and ending tag mismatch: c line 1 and c") << QStringLiteral("tag-mismatch")
        << QStringLiteral("Das Element »c« aus Zeile 1 wird nicht richtig geschlossen: das schließende Tag hat ein "
                          "anderes Präfix als das öffnende.");
    // The element and the line where it began are both told, because the place where the parser
    // gives up is the end of the data and does not show which tag was left open.
    QTest::newRow("premature end") // as xmllint reports it
        << QStringLiteral("Premature end of data in tag b line 2") << QStringLiteral("premature-end")
        << QStringLiteral("Die Datei endet zu früh: das Element »b« aus Zeile 2 wird nicht mehr geschlossen.");
    QTest::newRow("end tag missing") << QStringLiteral("EndTag: '</' not found") << QStringLiteral("end-tag-missing")
                                     << QStringLiteral("Hier fehlt ein schließendes Tag »</…>«.");
    // The message fits two mistakes and does not tell them apart, so the text names both and adds
    // the rule of one outermost element.
    QTest::newRow("extra content")
        << QStringLiteral("Extra content at the end of the document") << QStringLiteral("extra-content")
        << QStringLiteral("Das Dokument endet hier nicht richtig: entweder fehlen schließende Tags, oder nach dem "
                          "äußersten Element folgt weiterer Inhalt. Ein Dokument hat genau ein äußerstes Element, das "
                          "alles andere umschließt.");
    QTest::newRow("expected >") << QStringLiteral("expected '>'") << QStringLiteral("expected-closing-bracket")
                                << QStringLiteral("Hier fehlt das Zeichen »>«, mit dem ein Tag endet.");
    QTest::newRow("start tag not closed")
        << QStringLiteral("Couldn't find end of Start Tag a") << QStringLiteral("start-tag-not-closed")
        << QStringLiteral("Das Tag »<a« wird nicht mit »>« oder »/>« abgeschlossen.");
    // The line is an optional ending of the same message: with it the text gains »aus Zeile 2«,
    // without it, as above, the sentence stays complete.
    QTest::newRow("start tag not closed, with line")
        << QStringLiteral("Couldn't find end of Start Tag b line 2") << QStringLiteral("start-tag-not-closed")
        << QStringLiteral("Das Tag »<b« aus Zeile 2 wird nicht mit »>« oder »/>« abgeschlossen.");
    QTest::newRow("invalid element name")
        << QStringLiteral("StartTag: invalid element name") << QStringLiteral("invalid-element-name")
        << QStringLiteral("Nach »<« folgt kein gültiger Elementname. Ein »<« im Text muss als »&lt;« geschrieben "
                          "werden.");
    QTest::newRow("attributes construct error")
        << QStringLiteral("attributes construct error") << QStringLiteral("attribute-syntax")
        << QStringLiteral("Die Attribute in diesem Tag sind fehlerhaft geschrieben; richtig ist name=\"Wert\", mehrere "
                          "Attribute durch Leerzeichen getrennt.");
    // Two quote marks named mean that the value did not begin with one. In the next row only one
    // is named, the one that should have ended the value. The messages are nearly alike, but the
    // mistakes are not.
    QTest::newRow("attribute value unquoted")
        << QStringLiteral("AttValue: \" or ' expected") << QStringLiteral("attribute-value-unquoted")
        << QStringLiteral("Ein Attributwert muss in Anführungszeichen stehen, z. B. name=\"Wert\".");
    QTest::newRow("attribute value unterminated")
        << QStringLiteral("AttValue: ' expected") << QStringLiteral("attribute-value-unterminated")
        << QStringLiteral("Ein Attributwert wird nicht mit demselben Anführungszeichen beendet, mit dem er beginnt.");
    QTest::newRow("< in attribute value")
        << QStringLiteral("Unescaped '<' not allowed in attributes values") << QStringLiteral("attribute-value-with-lt")
        << QStringLiteral("Ein Attributwert enthält »<«; dort muss es als »&lt;« geschrieben werden.");
    // The attribute's name is used twice, in the statement and in the example, so the reader sees
    // the attribute in question written correctly.
    QTest::newRow("attribute without value")
        << QStringLiteral("Specification mandates value for attribute x") << QStringLiteral("attribute-without-value")
        << QStringLiteral("Das Attribut »x« hat keinen Wert; richtig ist z. B. x=\"…\".");
    // The parser gives the name with its prefix, p:x, and the text keeps it, since that is what
    // stands in the document. Validator messages give {namespace}name instead, where the prefix is
    // lost.
    QTest::newRow("attribute twice")
        << QStringLiteral("Attribute p:x redefined") << QStringLiteral("attribute-repeated")
        << QStringLiteral("Das Attribut »p:x« steht mehrmals im selben Tag; jedes Attribut darf nur einmal vorkommen.");
    // XML predefines five entities, and the text lists them all. The advice about a lone ampersand
    // is added because an ampersand meant as text leads to the same message when a name and a
    // semicolon happen to follow it.
    QTest::newRow("undefined entity")
        << QStringLiteral("Entity 'foo' not defined") << QStringLiteral("undefined-entity")
        << QStringLiteral("»&foo;« ist kein bekanntes Zeichenkürzel; XML kennt nur »&lt;«, »&gt;«, »&amp;«, »&quot;« "
                          "und »&apos;«. Ein einzelnes »&« im Text muss als »&amp;« geschrieben werden.");
    QTest::newRow("lone ampersand")
        << QStringLiteral("xmlParseEntityRef: no name") << QStringLiteral("lone-ampersand")
        << QStringLiteral("Hier steht ein einzelnes »&«; im Text muss es als »&amp;« geschrieben werden.");
    // Here a name follows the ampersand but no semicolon; in the row before not even a name
    // follows. In both cases the text allows for an ampersand that was meant as plain text.
    QTest::newRow("entity without semicolon")
        << QStringLiteral("EntityRef: expecting ';'") << QStringLiteral("entity-without-semicolon")
        << QStringLiteral("Nach einem Zeichenkürzel wie »&amp« fehlt das abschließende »;«. Ein »&« im Text muss als "
                          "»&amp;« geschrieben werden.");
    // The message spans two lines and repeats its bytes. Only the first byte, 0xE4, is the one
    // that cannot be read; 3C 2F 61 are the beginning of an end tag that follows it, and naming
    // them would mislead.
    QTest::newRow("not UTF-8, with the bytes")
        << QStringLiteral("Input is not proper UTF-8, indicate encoding !\nBytes: 0xE4 0x3C 0x2F 0x61: Bytes: 0xE4 "
                          "0x3C 0x2F 0x61")
        << QStringLiteral("not-utf8")
        << QStringLiteral("Die Datei enthält hier ein Zeichen, das kein gültiges UTF-8 ist (Byte 0xE4). Speichern Sie "
                          "die Datei als UTF-8, oder nennen Sie die tatsächliche Kodierung am Anfang, z. B. <?xml "
                          "version=\"1.0\" encoding=\"ISO-8859-1\"?>.");
    // Without the bytes the parenthesis is dropped. The start of the sentence and the advice stay
    // as above, so both forms share one shape.
    QTest::newRow("not UTF-8, first line")
        << QStringLiteral("Input is not proper UTF-8, indicate encoding !") << QStringLiteral("not-utf8")
        << QStringLiteral(
               "Die Datei enthält hier ein Zeichen, das kein gültiges UTF-8 ist. Speichern Sie die Datei "
               "als UTF-8, oder nennen Sie die tatsächliche Kodierung am Anfang, z. B. <?xml version=\"1.0\" "
               "encoding=\"ISO-8859-1\"?>.");
    QTest::newRow("character out of range")
        << QStringLiteral("Char 0xFFFE out of allowed range") << QStringLiteral("character-out-of-range")
        << QStringLiteral("Die Datei enthält das Zeichen U+FFFE, das in XML nicht erlaubt ist.");
    // The number is decimal in this message and is turned into hexadecimal with four digits: 1
    // becomes U+0001. The row above has FFFE in hexadecimal already and only needs 0x replaced by
    // U+.
    QTest::newRow("invalid character")
        << QStringLiteral("PCDATA invalid Char value 1") << QStringLiteral("invalid-character")
        << QStringLiteral("Der Text enthält das Zeichen U+0001, das in XML nicht erlaubt ist (meist ein unsichtbares "
                          "Steuerzeichen).");
    // 55296 is D800 in hexadecimal, a surrogate and so no character XML allows. The text shows the
    // code point and not the reference as written, because the message does not tell whether it
    // was written in decimal or hexadecimal.
    QTest::newRow("invalid character reference")
        << QStringLiteral("xmlParseCharRef: invalid xmlChar value 55296")
        << QStringLiteral("invalid-character-reference")
        << QStringLiteral("Ein Zeichenverweis »&#…;« steht hier für das Zeichen U+D800, das in XML nicht erlaubt ist.");
    // A malformed reference has no value to show. The example gives the decimal and the
    // hexadecimal form of one character, 228 being E4 in hexadecimal, so it helps whichever form
    // was meant.
    QTest::newRow("malformed character reference")
        << QStringLiteral("CharRef: invalid hexadecimal value") << QStringLiteral("malformed-character-reference")
        << QStringLiteral(
               "Ein Zeichenverweis »&#…;« ist falsch geschrieben; richtig ist z. B. »&#228;« oder »&#xE4;«.");
    QTest::newRow("blank needed") << QStringLiteral("Blank needed here") << QStringLiteral("blank-needed")
                                  << QStringLiteral("Hier fehlt ein Leerzeichen zwischen zwei Angaben.");
    QTest::newRow("document empty")
        << QStringLiteral("Document is empty") << QStringLiteral("document-empty")
        << QStringLiteral("Die Datei enthält kein XML-Dokument: sie ist leer oder beginnt nicht mit »<«.");
    QTest::newRow("start tag expected")
        << QStringLiteral("Start tag expected, '<' not found") << QStringLiteral("start-tag-expected")
        << QStringLiteral("Am Anfang fehlt das erste Element; ein XML-Dokument beginnt mit einem Tag wie »<Name>«.");
    // A remark on the form only: foo can serve as a name but is not absolute. In the next row the
    // blank in »a b« makes it no URI at all, which is why the two have separate shapes.
    QTest::newRow("namespace not absolute")
        << QStringLiteral("xmlns: URI foo is not absolute") << QStringLiteral("namespace-not-absolute")
        << QStringLiteral("Die Namensraum-Angabe »foo« ist keine vollständige Adresse; üblich sind Formen wie »urn:…« "
                          "oder »http://…«.");
    QTest::newRow("namespace invalid") << QStringLiteral("xmlns:p: 'a b' is not a valid URI")
                                       << QStringLiteral("namespace-invalid")
                                       << QStringLiteral(
                                              "Die Namensraum-Angabe »a b« ist keine gültige Adresse (URI).");
    // XML 1.0 allows an empty default namespace but no prefix bound to an empty one. The prefix is
    // part of the mistake, so p is taken from the message and shown inside the declaration.
    QTest::newRow("namespace empty")
        << QStringLiteral("xmlns:p: Empty XML namespace is not allowed") << QStringLiteral("namespace-empty")
        << QStringLiteral("Für das Präfix »p« ist ein leerer Namensraum angegeben (xmlns:p=\"\"); das ist nicht "
                          "erlaubt.");
    // p and a come apart in the message and are joined to p:a, the spelling in the document. The
    // wording with »for«, in the next row, means an attribute: p and x give p:x, and the element a
    // is left out.
    QTest::newRow("undefined prefix of an element")
        << QStringLiteral("Namespace prefix p on a is not defined") << QStringLiteral("undefined-prefix")
        << QStringLiteral("Das Präfix »p« im Element »p:a« ist nicht festgelegt; es fehlt die Angabe xmlns:p=\"…\".");
    QTest::newRow("undefined prefix of an attribute")
        << QStringLiteral("Namespace prefix p for x on a is not defined") << QStringLiteral("undefined-prefix")
        << QStringLiteral("Das Präfix »p« im Attribut »p:x« ist nicht festgelegt; es fehlt die Angabe xmlns:p=\"…\".");
    // What follows the colon is a piece of the comment itself and varies from document to
    // document. It must not keep the message from being recognised, and the text does not repeat
    // it.
    QTest::newRow("double hyphen in comment")
        << QStringLiteral("Double hyphen within comment: <!-- x ") << QStringLiteral("comment-double-hyphen")
        << QStringLiteral("Ein Kommentar enthält »--«; innerhalb von Kommentaren ist das nicht erlaubt.");
    QTest::newRow("comment not terminated")
        << QStringLiteral("Comment not terminated") << QStringLiteral("comment-not-terminated")
        << QStringLiteral("Ein Kommentar »<!--« wird nicht mit »-->« beendet.");
    // The message goes on after a line break with text from the document. Only its beginning
    // identifies it, so the rest must be tolerated.
    QTest::newRow("CDATA not terminated")
        << QStringLiteral("CData section not finished\n x") << QStringLiteral("cdata-not-terminated")
        << QStringLiteral("Ein Abschnitt »<![CDATA[« wird nicht mit »]]>« beendet.");
    QTest::newRow("]]> in text") << QStringLiteral("Sequence ']]>' not allowed in content")
                                 << QStringLiteral("cdata-end-in-text")
                                 << QStringLiteral(
                                        "Die Zeichenfolge »]]>« darf im Text nicht stehen; schreiben Sie »]]&gt;«.");
    QTest::newRow("unsupported encoding")
        << QStringLiteral("Unsupported encoding foo") << QStringLiteral("unsupported-encoding")
        << QStringLiteral("Die Zeichenkodierung »foo« am Anfang der Datei ist unbekannt; üblich ist »UTF-8«.");
    // The declaration and the bytes of the document disagree. The bytes count: the advice is to
    // change the declaration, not to save the document anew.
    QTest::newRow("encoding mismatch")
        << QStringLiteral("Document labelled UTF-16 but has UTF-8 content") << QStringLiteral("encoding-mismatch")
        << QStringLiteral("Am Anfang der Datei steht die Kodierung UTF-16, gespeichert ist sie aber in UTF-8; ändern "
                          "Sie die Angabe in encoding=\"UTF-8\".");
    QTest::newRow("XML declaration misplaced")
        << QStringLiteral("XML declaration allowed only at the start of the document")
        << QStringLiteral("xml-declaration-misplaced")
        << QStringLiteral("Die Zeile »<?xml …?>« muss ganz am Anfang der Datei stehen, ohne Leerzeichen oder "
                          "Leerzeilen davor.");
    QTest::newRow("XML declaration unterminated")
        << QStringLiteral("parsing XML declaration: '?>' expected") << QStringLiteral("xml-declaration-unterminated")
        << QStringLiteral("Die Zeile »<?xml …?>« am Anfang der Datei wird nicht mit »?>« beendet.");
    QTest::newRow("XML declaration without version")
        << QStringLiteral("Malformed declaration expecting version")
        << QStringLiteral("xml-declaration-without-version")
        << QStringLiteral("In der Zeile »<?xml …?>« am Anfang der Datei fehlt die Angabe version=\"1.0\".");
    // The message quotes three values; the first is what the document has, the other two are those
    // allowed. Taking the last quoted one would show preserve as the mistake.
    QTest::newRow("xml:space")
        << QStringLiteral("Invalid value \"x\" for xml:space : \"default\" or \"preserve\" expected")
        << QStringLiteral("xml-space-value")
        << QStringLiteral("Das Attribut xml:space hat den Wert »x«; erlaubt sind nur »default« und »preserve«.");
    // The value has no quotes in the message and holds a blank. All that follows the colon belongs
    // to it; reading up to the next blank would show only de, which the text itself recommends.
    QTest::newRow("xml:lang")
        << QStringLiteral("Malformed value for xml:lang : de de") << QStringLiteral("xml-lang-value")
        << QStringLiteral("Das Attribut xml:lang hat den Wert »de de«; erwartet wird ein Sprachkürzel wie »de« oder "
                          "»de-DE«.");
    // 256 comes from the message and is the parser's limit. The option named there is dropped,
    // because it is addressed to programs that call the parser and not to the reader.
    QTest::newRow("nesting too deep")
        << QStringLiteral("Excessive depth in document: 256 use XML_PARSE_HUGE option")
        << QStringLiteral("nesting-too-deep")
        << QStringLiteral("Das Dokument ist zu tief verschachtelt: mehr als 256 Ebenen von Elementen ineinander.");
    // The lock turns a network address into a path under /dev/null, where no file can exist. The
    // parts after Netzsperre are the scheme, then host and path, and the text joins them back into
    // the address that was asked for. Showing the path itself would send the reader after a file
    // that cannot be there.
    QTest::newRow("network address the lock sent nowhere")
        << QStringLiteral("failed to load external entity \"file:///dev/null/Netzsperre/https/h.example/x/b.xsd\"")
        << QStringLiteral("network-address-blocked")
        << QStringLiteral(
               "Die Adresse »https://h.example/x/b.xsd« liegt im Netz, und der Validator lädt nichts aus "
               "dem Netz. Legen Sie eine Kopie dieser Datei bei den Schemas ab und ordnen Sie sie der Adresse "
               "im XML-Katalog XSD/catalog.xml zu.");
    // An ordinary path is shown as it stands, with the advice to check the file. The message opens
    // just like the one above, so the path alone decides between the two shapes.
    QTest::newRow("file not loaded")
        << QStringLiteral("failed to load external entity \"test/schemas/import1_0bc.imp\"")
        << QStringLiteral("file-not-loaded")
        << QStringLiteral("Die Datei »test/schemas/import1_0bc.imp« konnte nicht geladen werden; prüfen Sie, ob es sie "
                          "gibt und ob sie lesbar ist.");

    // The common mistakes, with the messages the validator gave for small
    // files of our own and for the published invoice example, changed.
    QTest::newRow("missing element before the one found")
        << QStringLiteral("Element '{urn:x}DueDate': This element is not expected. Expected is ( {urn:x}IssueDate ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral(
               "Vor »DueDate« fehlt vermutlich »IssueDate«, das an dieser Stelle vorgeschrieben ist: fügen Sie "
               "es vor »DueDate« ein. Steht »DueDate« dagegen schon weiter oben oder gehört es weiter nach "
               "unten, ist es hier doppelt oder an der falschen Stelle.");
    // With three candidates it cannot be said which one is missing, so the text stays cautious:
    // one of these is probably absent. The row above has a single candidate and can name IssueDate
    // as required and say where to put it.
    QTest::newRow("missing element, published invoice")
        << QStringLiteral(
               "Element '{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}InvoiceTypeCode': This "
               "element is not expected. Expected is one of ( "
               "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}CopyIndicator, "
               "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}UUID, "
               "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}IssueDate ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral(
               "An dieser Stelle erwartet wird »CopyIndicator«, »UUID« oder »IssueDate«, nicht »InvoiceTypeCode«. "
               "Vermutlich fehlt davor eines dieser Elemente, oder »InvoiceTypeCode« steht doppelt oder an der "
               "falschen Stelle.");
    QTest::newRow("element twice, nothing may follow")
        << QStringLiteral("Element '{urn:x}Note': This element is not expected.")
        << QStringLiteral("element-not-expected")
        << QStringLiteral(
               "Das Element »Note« ist hier zu viel: an dieser Stelle darf kein weiteres Element mehr folgen. "
               "Vermutlich steht es doppelt (öfter, als das Schema erlaubt) oder an der falschen Stelle.");
    // The message does not tell whether IssueDate already stood further up, so the text offers
    // both causes, a missing element and a repeated one. Eight names are below the validator's
    // limit of ten, so the list is given as complete.
    QTest::newRow("element twice, others may follow")
        << QStringLiteral(
               "Element '{urn:x}IssueDate': This element is not expected. Expected is one of ( {urn:x}DueDate, "
               "{urn:x}Betrag, {urn:x}Lokal, {urn:x}Anzahl, {urn:x}Zeit, {urn:x}Land, {urn:x}Code, {urn:x}Note ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral(
               "An dieser Stelle erwartet wird »DueDate«, »Betrag«, »Lokal«, »Anzahl«, »Zeit«, »Land«, »Code« oder "
               "»Note«, nicht »IssueDate«. Vermutlich fehlt davor eines dieser Elemente, oder »IssueDate« steht "
               "doppelt oder an der falschen Stelle.");
    // Notte and Note differ by one letter. A likely misspelling is a better answer than a missing
    // element, so the question comes first and the list follows as a plain statement. The
    // suggestion is one of the expected names, here the last of four.
    QTest::newRow("element name one letter off")
        << QStringLiteral("Element '{urn:x}Notte': This element is not expected. Expected is one of ( {urn:x}Zeit, "
                          "{urn:x}Land, {urn:x}Code, {urn:x}Note ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral(
               "Das Element »Notte« ist an dieser Stelle nicht vorgesehen; meinten Sie »Note«? Erwartet wird hier "
               "»Zeit«, »Land«, »Code« oder »Note«.");
    // Ten names are as many as the validator writes, so a list of exactly ten may have been cut.
    // The text marks this with »unter anderem« and a remark in parentheses; otherwise the reader
    // would take a name absent from the list as forbidden.
    QTest::newRow("list cut at ten names")
        << QStringLiteral("Element '{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}Fremd': This "
                          "element is not expected. Expected is one of ( "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A1, "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A2, "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A3, "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A4, "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A5, "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A6, "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A7, "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A8, "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A9, "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}A10 ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral(
               "An dieser Stelle erwartet wird unter anderem »A1«, »A2«, »A3«, »A4«, »A5«, »A6«, »A7«, »A8«, »A9« "
               "oder »A10« (der Validator nennt höchstens zehn), nicht »Fremd«. Vermutlich fehlt davor eines dieser "
               "Elemente, oder »Fremd« steht doppelt oder an der falschen Stelle.");
    // The local names agree and the namespaces differ only at their end, -3 against -2. In such
    // long names that is easily overlooked, so the text sets the last parts, from the last colon
    // on, next to each other.
    QTest::newRow("namespace differs in its version")
        << QStringLiteral("Element '{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-3}Kind': This "
                          "element is not expected. Expected is ( "
                          "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}Kind ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral(
               "Das Element »Kind« steht in einem anderen Namensraum als erwartet: erwartet wird »Kind« im "
               "Namensraum »urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2«; der Namensraum "
               "hier unterscheidet sich davon nur in der Version: »…:CommonBasicComponents-3« statt "
               "»…:CommonBasicComponents-2«.");
    // The candidate with the same local name is the second of six, and the first comes from
    // another namespace; the comparison has to pick the right one. -2.1 against -2 counts as a
    // difference in version although only one side has a point.
    QTest::newRow("namespace with a version added")
        << QStringLiteral(
               "Element '{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2.1}UBLVersionID': This "
               "element is not expected. Expected is one of ( "
               "{urn:beispiel:namen:ubl:schema:xsd:CommonExtensionComponents-2}UBLExtensions, "
               "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}UBLVersionID, "
               "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}CustomizationID, "
               "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}ProfileID, "
               "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}ProfileExecutionID, "
               "{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}ID ).")
        << QStringLiteral("element-not-expected")
        << QStringLiteral("Das Element »UBLVersionID« steht in einem anderen Namensraum als erwartet: erwartet wird "
                          "»UBLVersionID« im Namensraum "
                          "»urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2«; der Namensraum hier "
                          "unterscheidet sich davon nur in der Version: »…:CommonBasicComponents-2.1« statt "
                          "»…:CommonBasicComponents-2«.");
    // The message names no allowed attribute, so schemeID cannot have come from it. Apart from the
    // case of the last letter the two names are equal, and the suggestion replaces the general
    // advice given for attr further up.
    QTest::newRow("attribute in another letter case")
        << QStringLiteral("Element '{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}EndpointID', "
                          "attribute 'schemeId': The attribute 'schemeId' is not allowed.")
        << QStringLiteral("attribute-not-allowed")
        << QStringLiteral("Das Attribut »schemeId« ist im Element »EndpointID« nicht erlaubt; meinten Sie »schemeID«?");
    // 2018 is no leap year, so its February has 28 days and the 30th cannot exist. The form is
    // right, and therefore the text explains the calendar and not the form.
    QTest::newRow("impossible date")
        << QStringLiteral("Element '{urn:x}IssueDate': '2018-02-30' is not a valid value of the atomic type 'xs:date'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral(
               "Der Wert »2018-02-30« im Element »IssueDate« ist ungültig: die Form JJJJ-MM-TT stimmt, aber den 30. "
               "Februar 2018 gibt es nicht (der Februar 2018 hat 28 Tage).");
    // The day is possible and the hour is not, so the text repeats the time and leaves the date
    // alone. Both halves of an xs:dateTime have to be looked at to tell which one fails.
    QTest::newRow("impossible time")
        << QStringLiteral(
               "Element '{urn:x}Zeit': '2018-02-28T25:00:00' is not a valid value of the atomic type 'xs:dateTime'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral(
               "Der Wert »2018-02-28T25:00:00« im Element »Zeit« ist ungültig: die Form JJJJ-MM-TTThh:mm:ss stimmt, "
               "aber die Uhrzeit 25:00:00 gibt es nicht (Stunden 00 bis 23, Minuten und Sekunden 00 bis 59).");
    // A local type has no name, so the guess rests on the value alone: two digits, two digits and
    // four digits with points between them. Day 15, month 12 and year 2009 are turned round and
    // joined by hyphens to 2009-12-15.
    QTest::newRow("German date, local type")
        << QStringLiteral("Element '{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}IssueDate': "
                          "'15.12.2009' is not a valid value of the local atomic type.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral(
               "Der Wert »15.12.2009« im Element »IssueDate« ist ungültig. Vermutlich ist es ein Datum in deutscher "
               "Schreibweise (TT.MM.JJJJ); in XML steht es als JJJJ-MM-TT: »2009-12-15«.");
    // The point goes and the comma becomes a point: 4.743,75 turns into 4743.75. The order counts,
    // because removing points after the comma has been replaced would give 474375.
    QTest::newRow("amount with German separators, local type")
        << QStringLiteral(
               "Element '{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}PayableAmount': "
               "'4.743,75' is not a valid value of the local atomic type.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral(
               "Der Wert »4.743,75« im Element »PayableAmount« ist ungültig. Vermutlich ist die Zahl mit "
               "Tausenderpunkt und Dezimalkomma geschrieben; in XML steht sie ohne Tausendertrennzeichen und mit "
               "Punkt vor den Nachkommastellen: »4743.75«.");
    // The same value with a named type. The demand comes first and the guess is added to it;
    // neither takes the other's place.
    QTest::newRow("amount with German separators, named type")
        << QStringLiteral(
               "Element '{urn:x}Betrag': '4.743,75' is not a valid value of the atomic type '{urn:x}AmountType'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral(
               "Der Wert »4.743,75« im Element »Betrag« ist ungültig: erwartet wird ein Wert der Art »AmountType«. "
               "Vermutlich ist die Zahl mit Tausenderpunkt und Dezimalkomma geschrieben; in XML steht sie ohne "
               "Tausendertrennzeichen und mit Punkt vor den Nachkommastellen: »4743.75«.");
    // An integer has no decimal point, and exactly three digits follow this one, so it is taken as
    // a thousands separator: 1.234 becomes 1234. The value 1.5 in the xs:int row further up has
    // one digit after the point and gets no such guess.
    QTest::newRow("whole number with a thousands point")
        << QStringLiteral("Element '{urn:x}Anzahl': '1.234' is not a valid value of the atomic type 'xs:int'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral(
               "Der Wert »1.234« im Element »Anzahl« ist ungültig: erwartet wird eine ganze Zahl von -2147483648 "
               "bis 2147483647. Vermutlich ist die Zahl mit Tausenderpunkt geschrieben; in XML steht sie ohne "
               "Tausendertrennzeichen und mit Punkt vor den Nachkommastellen: »1234«.");
    // Quoting an empty value would print a bare pair of quotes and tell nothing, so the sentence
    // has words for it. The advice has two halves because the document may need a value or be
    // complete without the element.
    QTest::newRow("empty amount, local type")
        << QStringLiteral("Element '{urn:beispiel:namen:ubl:schema:xsd:CommonBasicComponents-2}TaxAmount': "
                          "'' is not a valid value of the local atomic type.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral(
               "Der leere Wert im Element »TaxAmount« ist ungültig. Tragen Sie einen Wert ein, oder lassen Sie das "
               "Element weg, wenn es nicht vorgeschrieben ist.");
    QTest::newRow("empty amount, named type")
        << QStringLiteral("Element '{urn:x}Betrag': '' is not a valid value of the atomic type '{urn:x}AmountType'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral(
               "Der leere Wert im Element »Betrag« ist ungültig: erwartet wird ein Wert der Art »AmountType«. "
               "Tragen Sie einen Wert ein, oder lassen Sie das Element weg, wenn es nicht vorgeschrieben ist.");
    // Blanks are told apart from nothing at all, because the reader does see something between the
    // tags. For xs:int surrounding blanks are removed before the value is checked, and here
    // nothing is left.
    QTest::newRow("value of blanks")
        << QStringLiteral("Element '{urn:x}Anzahl': '  ' is not a valid value of the atomic type 'xs:int'.")
        << QStringLiteral("value-not-atomic-type")
        << QStringLiteral(
               "Der leere Wert (nur Leerzeichen) im Element »Anzahl« ist ungültig: erwartet wird eine ganze Zahl "
               "von -2147483648 bis 2147483647. Tragen Sie einen Wert ein, oder lassen Sie das Element weg, wenn es "
               "nicht vorgeschrieben ist.");
    // nbsp is known from HTML, so the list of the five XML entities would not help. The text gives
    // a replacement instead: 160 is the number of the no-break space. The message also brings two
    // lines of context, which must not get into the explanation.
    QTest::newRow("entity of HTML")
        << QStringLiteral("Entity 'nbsp' not defined\n  <ID>1&nbsp;2</ID>\n             ^")
        << QStringLiteral("undefined-entity")
        << QStringLiteral(
               "»&nbsp;« gibt es nur in HTML, nicht in XML: schreiben Sie das Zeichen selbst (ein geschütztes "
               "Leerzeichen) oder »&#160;«.");

    // What the list hands over: trimmed, and a parser message may bring the
    // document's line and the caret along.
    QTest::newRow("blanks around")
        << QStringLiteral("  Document is empty  ") << QStringLiteral("document-empty")
        << QStringLiteral("Die Datei enthält kein XML-Dokument: sie ist leer oder beginnt nicht mit »<«.");
    // Apart from the context lines this is the undefined entity row again, with the same text: the
    // lines after the first must change nothing. Where a value spans lines, however, they are part
    // of the message, so they cannot be cut off in general.
    QTest::newRow("parser message with context lines")
        << QStringLiteral("Entity 'foo' not defined\n<a>&foo;</a>\n        ^") << QStringLiteral("undefined-entity")
        << QStringLiteral("»&foo;« ist kein bekanntes Zeichenkürzel; XML kennt nur »&lt;«, »&gt;«, »&amp;«, »&quot;« "
                          "und »&apos;«. Ein einzelnes »&« im Text muss als »&amp;« geschrieben werden.");
}

void TestExplanations::explainMessage()
{
    QFETCH(QString, message);
    QFETCH(QString, shape);
    QFETCH(QString, expected);

    const TExplanation explanation = ExplainMessage(message);
    // QVERIFY leaves the function when it fails, so an unrecognised message is reported as such
    // and not as a difference from an empty text further down.
    QVERIFY(explanation.Known);
    // What the list asks of every finding before it shows one agrees with the table.
    QVERIFY(IsExplainable(message));
    // The shape is compared before the text, so a message taken for one of another kind shows up
    // by its id first and not by a long difference in wording.
    QCOMPARE(explanation.Shape, shape);
    QCOMPARE(explanation.Text, expected);
    // The list of shapes comes from a function of its own and could lack an id that ExplainMessage
    // returns. This ties the two together for each row.
    QVERIFY(ExplanationShapes().contains(shape));
}

void TestExplanations::unknownMessage_data()
{
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QString();
    QTest::newRow("free text") << QStringLiteral("Something else went wrong");
    // Has the usual subject, but the body is about schemas that include one another. The element
    // named belongs to a schema, so an explanation about the checked document would be misplaced.
    QTest::newRow("schema of the schema")
        << QStringLiteral("Element '{http://www.w3.org/2001/XMLSchema}include': The target namespace "
                          "'http://example.com/xml/Prog3' of the included/redefined schema "
                          "'test/schemas/582906-2-common.xsd' differs from 'http://example.com/xml/Prog1' of the "
                          "including/redefining schema.");
    // The first line of a value that spans lines, as a line-by-line reader sees it.
    QTest::newRow("value cut at its line break") << QStringLiteral("Element '{urn:test:foo}ELEMENTS': '");
    // The body alone is well known from the table above, but without a subject there is no element
    // the text could name.
    QTest::newRow("known body without subject") << QStringLiteral("This element is not expected.");
    // The message starts as a known one does and only its ending differs. It has to be matched to
    // the end; accepting the beginning would give the text for a message without a list and claim
    // that nothing more may follow.
    QTest::newRow("known lead, other ending")
        << QStringLiteral("Element 'a': This element is not expected. Expected is something else.");
    // Document is empty is known on its own. With a subject in front it must stay unknown, so a
    // parser message has to match from its start and may not be found somewhere inside another
    // one.
    QTest::newRow("parser text inside a subject") << QStringLiteral("Element 'a': Document is empty");
    // The closing quote of the name is missing, so its end cannot be told; guessing would draw the
    // rest of the message into the element's name.
    QTest::newRow("subject not closed") << QStringLiteral("Element 'a: Missing child element(s).");
}

void TestExplanations::unknownMessage()
{
    QFETCH(QString, message);

    const TExplanation explanation = ExplainMessage(message);
    QVERIFY(!explanation.Known);
    // Both functions must refuse the same messages; otherwise the list would offer an explanation
    // that turns out to be empty.
    QVERIFY(!IsExplainable(message));
    // Unknown means wholly empty: neither text nor shape may be left behind, so a caller that
    // looks at one of them comes to the same result as one that asks Known.
    QVERIFY(explanation.Text.isEmpty());
    QVERIFY(explanation.Shape.isEmpty());
}

void TestExplanations::everyShapeListed()
{
    const QStringList shapes = ExplanationShapes();
    QVERIFY(!shapes.isEmpty());
    // A set drops repeated entries, so its size equals that of the list only if no id occurs
    // twice. The check for an empty list comes first, since an empty list would pass both this and
    // the loop.
    QCOMPARE(QSet<QString>(shapes.begin(), shapes.end()).size(), shapes.size());
    // Ids are reused as rule ids elsewhere: short, lower case, hyphenated.
    const QRegularExpression id(QStringLiteral("\\A[a-z0-9]+(?:-[a-z0-9]+)*\\z"));
    // The pattern is anchored at both ends and wants a letter or digit on both sides of a hyphen:
    // facet-pattern and not-utf8 pass; a leading, trailing or doubled hyphen, a capital letter or
    // a blank does not. The id is printed on failure because there is no row name to point to it.
    for (const QString &shape : shapes)
        QVERIFY2(id.match(shape).hasMatch(), qPrintable(shape));
}

// Every message the validator wrote about a lab file of the corpus, each with
// the lines that continue it (a value with line breaks), gets an explanation.
void TestExplanations::corpusDocumentMessagesExplained()
{
    QList<TCorpusPair> pairs;
    QString error;
    // Puts the reader's own reason into the failure message and ends the test here, as there would
    // be nothing dependable to check in pairs.
    QVERIFY2(ReadCorpusPairs(pairs, error), qPrintable(error));

    // Matches the lead up to the first line and column. The lazy star matters: a message may
    // itself hold something like :3.4: further on, and a greedy star would cut it there. Line
    // breaks are excluded, so the lead stays within one line.
    const QRegularExpression position(QStringLiteral("\\A[^\\n]*?:\\d+\\.\\d+: "));
    // Accepts only leads that name an .xml file in test/schemas. A lead that names a schema
    // matches position but fails here; such messages are about the schema and need no explanation.
    const QRegularExpression documentPosition(QStringLiteral("\\Atest/schemas/[^:]*\\.xml:\\d+\\.\\d+: "));
    QStringList messages;
    bool inDocumentMessage = false;
    for (const TCorpusPair &pair : pairs) {
        // Starts each pair afresh. Otherwise lines without a lead at the beginning of one pair's
        // output would be added to the last message of the pair before.
        inDocumentMessage = false;
        for (const QByteArray &bytes : pair.StderrLines) {
            const QString line = QString::fromUtf8(bytes);
            const QRegularExpressionMatch lead = position.match(line);
            // A line without a lead either continues the message before it or is other output. The
            // flag tells which; where it is set, messages has an entry to extend, because setting
            // it is followed at once by an append.
            if (!lead.hasMatch()) {
                if (inDocumentMessage)
                    messages.last() += u'\n' + line;
                continue;
            }
            // A line with a lead ends the message before it in any case. If it is about a schema
            // the flag falls, so its continuation lines are skipped along with it.
            inDocumentMessage = documentPosition.match(line).hasMatch();
            // Takes the lead off by its matched length, which leaves the form the table uses. For
            // a value over several lines this first piece ends inside an open quote, like the row
            // cut at its line break in unknownMessage_data, and becomes explainable only once the
            // next lines are joined.
            if (inDocumentMessage)
                messages.append(line.mid(lead.capturedLength()));
        }
    }
    // Without this, a corpus with no matching output or a pattern that no longer fits would leave
    // the loop nothing to check, and the test would pass.
    QVERIFY(!messages.isEmpty());
    // Runs only after all lines are joined, since a message is complete only when the next lead or
    // the end of its pair is reached. The whole message is printed on failure, as it is what a new
    // table row would need.
    for (const QString &message : messages)
        QVERIFY2(ExplainMessage(message).Known && IsExplainable(message), qPrintable(message));
}

// The tests need no application object, so this main creates none. The moc output is included
// after it because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_APPLESS_MAIN(TestExplanations)
#include "tst_explanations.moc"
