// Turns the messages of the schema validator and the XML parser into German explanations, driven
// by one table of message forms. ExplainMessage splits off the element and attribute a message
// names, takes the first row whose lead, needle and pattern fit, and renders that row's template
// through Placeholder and Formatted. IsExplainable gives a plain yes or no with one combined PCRE2
// pattern per scope, built from the same rows, so both paths have to follow the same rules.
// ExplainValidatorMessage puts a cache per thread in front of the rendering. The code unit width
// has to be defined before pcre2.h is included, because it selects the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "explanations.h"

#include "displaytext.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QStringConverter>
#include <QStringView>

#include <pcre2.h>

#include <algorithm>
#include <iterator>
#include <utility>

// The message forms are those of libxml2 2.9 as XMLStarlet prints them: the
// schema validator's ("Element 'NAME'[, attribute 'NAME']: BODY") and the XML
// parser's. Each table row names a fixed lead (and where that is not enough a
// fixed needle) tested before its pattern runs, so that a long list of
// findings costs one cheap comparison per row and at most a few regex runs.
//
// Templates: "{group}" or "{group:format}" stands for a named group of the
// pattern or a name of the message's subject (elem, elemns, attr, attrns,
// place, of); "[A|B|C]" gives the first alternative whose every placeholder
// is present (a group that took part in the match, a subject part that
// exists), or nothing; a backslash takes the next character as it is.

namespace {

// The scope decides which rows a message is tried against: one that names a subject meets only the
// Subject rows, with the subject already cut off, and one without meets only the Whole rows. A row
// with the wrong scope is therefore never reached by its message.
enum class TScope {
    Subject, // the body after "Element '...'[, attribute '...']: "
    Whole, // the whole message (the parser's and a few others)
};

// The order of the rows counts, because the first one that matches wins. "network-address-blocked"
// has to stand before "file-not-loaded", whose pattern accepts the same message too and would show
// the made-up path instead of the network address.
struct TShapeRow
{
    const char *Id;
    TScope Scope;
    // Has to be literal text that every message the pattern accepts begins with, or "" where the
    // beginnings vary. A lead that covers only some of them would hide the others, since the
    // pattern is not tried after a failed lead.
    const char *Lead; // the text starts with it
    // Tells apart rows that share a lead, such as the two that begin with "The attribute '". Like
    // the lead it is compared as plain text, with letter case, and must occur in every message the
    // pattern is meant for.
    const char *Needle; // the text contains it ("" for none)
    // Has to describe the whole text: both users of the table wrap it in a group and anchor it at
    // both ends, so alternatives at the top level need no brackets of their own. A reference back
    // to a group must be written as \k<name>, because the combined pattern renames groups and a
    // number would point at another row's group there.
    const char *Pattern;
    // Text outside square brackets should use only placeholders that are sure to be present:
    // rendering of such a stretch stops at the first one that is not, and the next stretch follows
    // directly.
    const char *Template;
};

// clang-format off
const TShapeRow ShapeRows[] = {
    // Structure
    { "element-not-expected", TScope::Subject, "This element is not expected.", "",
      R"re(This element is not expected\.(?: Expected is (?:one of )?\( (?<expected>.*) \)\.)?)re",
      // The validator names what it expected, not what is wrong: the element
      // found may be fine and one before it missing, or it may be one too many.
      "[Das Element »{elem}« steht in einem anderen Namensraum als erwartet: erwartet wird {expected:namespace}."
      "|Das Element »{elem}« ist an dieser Stelle nicht vorgesehen; meinten Sie {expected:guess}? Erwartet wird hier "
      "{expected:expected}."
      "|Vor »{elem}« fehlt vermutlich {expected:single}, das an dieser Stelle vorgeschrieben ist: fügen Sie es vor "
      "»{elem}« ein. Steht »{elem}« dagegen schon weiter oben oder gehört es weiter nach unten, ist es hier doppelt "
      "oder an der falschen Stelle."
      "|An dieser Stelle erwartet wird {expected:names}, nicht »{elem}«. Vermutlich fehlt davor eines dieser "
      "Elemente, oder »{elem}« steht doppelt oder an der falschen Stelle."
      "|An dieser Stelle erwartet wird {expected:expected}, nicht »{elem}«."
      "|Das Element »{elem}« ist hier zu viel: an dieser Stelle darf kein weiteres Element mehr folgen. Vermutlich "
      "steht es doppelt (öfter, als das Schema erlaubt) oder an der falschen Stelle.]" },
    { "missing-child-element", TScope::Subject, "Missing child element(s).", "",
      R"re(Missing child element\(s\)\.(?: Expected is (?:one of )?\( (?<expected>.*) \)\.)?)re",
      "Im Element »{elem}« fehlt mindestens ein Unterelement[; als Nächstes erwartet wird {expected:children}]." },
    { "attribute-not-allowed", TScope::Subject, "The attribute '", " is not allowed.",
      R"re(The attribute '(?<name>[^']*)' is not allowed\.)re",
      "Das Attribut »{name:name}«[ im Namensraum »{name:ns}«] ist im Element »{elem}« nicht erlaubt[; meinten Sie "
      "»{name:attrguess}«?|. Prüfen Sie die Schreibweise (auch Groß- und Kleinschreibung), oder entfernen Sie "
      "es.]" },
    { "attribute-required", TScope::Subject, "The attribute '", " is required but missing.",
      R"re(The attribute '(?<name>[^']*)' is required but missing\.)re",
      "Im Element »{elem}« fehlt das Pflichtattribut »{name:name}«[ im Namensraum »{name:ns}«]." },
    { "unknown-root-element", TScope::Subject, "No matching global declaration available for the validation root.", "",
      R"re(No matching global declaration available for the validation root\.)re",
      "Das oberste Element »{elem}«[ im Namensraum »{elemns}«|, ohne Namensraum,] ist im Schema nicht vorgesehen. "
      "Vermutlich passt das gewählte Schema nicht zu dieser Datei, oder Name oder Namensraum des Elements sind falsch." },
    { "text-in-element-only", TScope::Subject, "Character content other than whitespace is not allowed", "",
      R"re(Character content other than whitespace is not allowed because the content type is 'element-only'\.)re",
      "Im Element »{elem}« ist kein Text erlaubt, nur Unterelemente." },
    { "text-in-empty-element", TScope::Subject, "Character content is not allowed, because the content type is empty.", "",
      R"re(Character content is not allowed, because the content type is empty\.)re",
      "Das Element »{elem}« muss leer sein; Text ist darin nicht erlaubt." },
    { "element-in-empty-element", TScope::Subject, "Element content is not allowed, because the content type is empty.", "",
      R"re(Element content is not allowed, because the content type is empty\.)re",
      "Das Element »{elem}« muss leer sein; Unterelemente sind darin nicht erlaubt." },
    { "element-in-simple-content", TScope::Subject, "Element content is not allowed, because the ", "",
      R"re(Element content is not allowed, because (?:the content type is a simple type definition|the type definition is simple)\.)re",
      "Das Element »{elem}« darf nur einen Wert als Text enthalten, keine Unterelemente." },
    { "content-in-nil-element", TScope::Subject, "Neither character nor element content is allowed", "",
      R"re(Neither character nor element content is allowed,? because the element (?:is|was) 'nilled'\.)re",
      "Das Element »{elem}« ist mit xsi:nil=\"true\" als leer gekennzeichnet und darf daher keinen Inhalt haben." },
    { "element-not-nillable", TScope::Subject, "The element is not 'nillable'.", "",
      R"re(The element is not 'nillable'\.)re",
      "Das Element »{elem}« darf nicht mit xsi:nil als leer gekennzeichnet werden; es braucht einen Inhalt." },
    { "nil-element-with-fixed-value", TScope::Subject, "The element cannot be 'nilled' because", "",
      R"re(The element cannot be 'nilled' because there is a fixed value constraint defined for it\.)re",
      "Das Element »{elem}« hat einen fest vorgeschriebenen Wert und darf daher nicht mit xsi:nil als leer "
      "gekennzeichnet werden." },
    { "fixed-value-mismatch", TScope::Subject, "The ", " does not match the fixed value constraint '",
      R"re(The (?:actual |initial )?value '(?<value>.*)' does not match the fixed value constraint '(?<fixed>.*)'\.)re",
      "Der Wert »{value}« {place} ist falsch: vorgeschrieben ist genau »{fixed}«." },
    { "fixed-value-with-elements", TScope::Subject, "The content must not contain element nodes since", "",
      R"re(The content must not contain element nodes since there is a fixed value constraint\.)re",
      "Das Element »{elem}« hat einen fest vorgeschriebenen Wert und darf keine Unterelemente enthalten." },
    { "undeclared-attribute", TScope::Subject, "No matching global attribute declaration available", "",
      R"re(No matching global attribute declaration available, but demanded by the strict wildcard\.)re",
      "Das Attribut »{attr}«[ im Namensraum »{attrns}«] im Element »{elem}« ist im Schema nicht beschrieben "
      "und deshalb nicht erlaubt." },
    { "undeclared-element", TScope::Subject, "No matching global element declaration available", "",
      R"re(No matching global element declaration available, but demanded by the strict wildcard\.)re",
      "Das Element »{elem}«[ im Namensraum »{elemns}«] ist im Schema nicht beschrieben und deshalb an dieser "
      "Stelle nicht erlaubt." },
    { "no-declaration", TScope::Subject, "No matching declaration available.", "",
      R"re(No matching declaration available\.)re",
      "Für das Element »{elem}« gibt es im Schema keine Beschreibung." },
    { "abstract-element", TScope::Subject, "The element declaration is abstract.", "",
      R"re(The element declaration is abstract\.)re",
      "Das Element »{elem}« ist nur ein Oberbegriff und darf nicht selbst im Dokument stehen; verwenden Sie "
      "eines der dafür vorgesehenen Elemente." },
    { "abstract-type", TScope::Subject, "The type definition is abstract.", "",
      R"re(The type definition is abstract\.)re",
      "Für das Element »{elem}« muss mit dem Attribut xsi:type angegeben werden, welche genaue Art gemeint ist." },
    { "unknown-xsi-type", TScope::Subject, "The QName value '", " of the xsi:type attribute does not resolve",
      R"re(The QName value '(?<type>.*)' of the xsi:type attribute does not resolve to a type definition\.)re",
      "Der mit xsi:type angegebene Typ »{type:name}« ist im Schema nicht bekannt." },
    { "xsi-type-not-allowed", TScope::Subject, "The type definition '", "specified by xsi:type",
      R"re(The type definition '(?<type>.*)', specified by xsi:type, is blocked or not validly derived from the type definition of the element declaration\.)re",
      "Der mit xsi:type angegebene Typ »{type:name}« ist für das Element »{elem}« nicht erlaubt." },
    { "undeclared-prefix-in-value", TScope::Subject, "The QName value '", " has no corresponding namespace declaration",
      R"re(The QName value '(?<value>(?:(?<prefix>[^':]*):)?.*)' has no corresponding namespace declaration in scope\.)re",
      "Der Wert »{value}« {place} verwendet [das Präfix »{prefix}«, für das|einen Namensraum, für den] "
      "keine Angabe xmlns[:{prefix}]=\"…\" vorhanden ist." },

    // Values and their types
    { "value-not-atomic-type", TScope::Subject, "", " is not a valid value of the ",
      R"re((?:'(?<value>.*)'|The character content) is not a valid value of the (?:local )?atomic type(?: '(?<type>[^']*)')?\.)re",
      "[Der {value:blank} {place}|Der Wert »{value}« {place}|Der Inhalt {of}] ist ungültig[: {value:impossible}"
      "|: erwartet wird {type:type}].[ {value:advice}]" },
    { "value-not-list-type", TScope::Subject, "", " is not a valid value of the ",
      R"re((?:'(?<value>.*)'|The character content) is not a valid value of the (?:local )?list type(?: '(?<type>[^']*)')?\.)re",
      "[Der Wert »{value}« {place}|Der Inhalt {of}] ist keine gültige Liste[ der Art »{type:name}«]: erwartet "
      "werden durch Leerzeichen getrennte Einträge, von denen jeder für sich gültig ist." },
    { "value-not-union-type", TScope::Subject, "", " is not a valid value of the ",
      R"re((?:'(?<value>.*)'|The character content) is not a valid value of the (?:local )?union type(?: '(?<type>[^']*)')?\.)re",
      "[Der {value:blank} {place}|Der Wert »{value}« {place}|Der Inhalt {of}] passt zu keiner der erlaubten "
      "Wertarten[ von »{type:name}«].[ {value:advice}]" },

    // Restrictions of values
    { "facet-pattern", TScope::Subject, "[facet 'pattern'] ", "",
      R"re(\[facet 'pattern'\] The value '(?<value>.*)' is not accepted by the pattern '(?<pattern>.*)'\.)re",
      "[Der {value:blank} {place}|Der Wert »{value}« {place}] hat nicht die vorgeschriebene Form: er muss dem Muster "
      "»{pattern}« entsprechen.[ {value:advice}]" },
    { "facet-enumeration", TScope::Subject, "[facet 'enumeration'] ", "",
      R"re(\[facet 'enumeration'\] The value '(?<value>.*)' is not an element of the set \{(?<set>.*)\}\.)re",
      "[Der {value:blank} {place}|Der Wert »{value}« {place}] ist nicht erlaubt; {set:set}.[ {value:advice}]" },
    { "facet-length", TScope::Subject, "[facet 'length'] ", "",
      R"re(\[facet 'length'\] The value (?:'(?<value>.*)' )?has a length of '(?<actual>\d+)'; this differs from the allowed length of '(?<limit>\d+)'\.)re",
      "[Der Wert »{value}« {place}|Der Inhalt {of}] hat {actual:length}, vorgeschrieben sind genau {limit:length}." },
    { "facet-max-length", TScope::Subject, "[facet 'maxLength'] ", "",
      R"re(\[facet 'maxLength'\] The value (?:'(?<value>.*)' )?has a length of '(?<actual>\d+)'; this exceeds the allowed maximum length of '(?<limit>\d+)'\.)re",
      "[Der Wert »{value}« {place}|Der Inhalt {of}] ist zu lang: {actual:length}, erlaubt sind höchstens "
      "{limit:length}." },
    { "facet-min-length", TScope::Subject, "[facet 'minLength'] ", "",
      R"re(\[facet 'minLength'\] The value (?:'(?<value>.*)' )?has a length of '(?<actual>\d+)'; this underruns the allowed minimum length of '(?<limit>\d+)'\.)re",
      "[Der {value:blank} {place}|Der Wert »{value}« {place}|Der Inhalt {of}] ist zu kurz: {actual:length}, nötig "
      "sind mindestens {limit:length}.[ {value:advice}]" },
    { "facet-min-inclusive", TScope::Subject, "[facet 'minInclusive'] ", "",
      R"re(\[facet 'minInclusive'\] The value '(?<value>.*)' is less than the minimum value allowed \('(?<limit>.*)'\)\.)re",
      "Der Wert »{value}« {place} ist zu klein: er muss mindestens {limit} sein." },
    { "facet-max-inclusive", TScope::Subject, "[facet 'maxInclusive'] ", "",
      R"re(\[facet 'maxInclusive'\] The value '(?<value>.*)' is greater than the maximum value allowed \('(?<limit>.*)'\)\.)re",
      "Der Wert »{value}« {place} ist zu groß: er darf höchstens {limit} sein." },
    { "facet-min-exclusive", TScope::Subject, "[facet 'minExclusive'] ", "",
      R"re(\[facet 'minExclusive'\] The value '(?<value>.*)' must be greater than '(?<limit>.*)'\.)re",
      "Der Wert »{value}« {place} ist zu klein: er muss größer als {limit} sein." },
    { "facet-max-exclusive", TScope::Subject, "[facet 'maxExclusive'] ", "",
      R"re(\[facet 'maxExclusive'\] The value '(?<value>.*)' must be less than '(?<limit>.*)'\.)re",
      "Der Wert »{value}« {place} ist zu groß: er muss kleiner als {limit} sein." },
    { "facet-total-digits", TScope::Subject, "[facet 'totalDigits'] ", "",
      R"re(\[facet 'totalDigits'\] The value '(?<value>.*)' has more digits than are allowed \('(?<limit>\d+)'\)\.)re",
      "Der Wert »{value}« {place} hat zu viele Ziffern: erlaubt sind höchstens {limit:digits} insgesamt." },
    { "facet-fraction-digits", TScope::Subject, "[facet 'fractionDigits'] ", "",
      R"re(\[facet 'fractionDigits'\] The value '(?<value>.*)' has more fractional digits than are allowed \('(?<limit>\d+)'\)\.)re",
      "Der Wert »{value}« {place} hat zu viele Nachkommastellen: {limit:fraction}." },
    { "facet-other", TScope::Subject, "[facet '", " is not facet-valid.",
      R"re(\[facet '(?<facet>[^']*)'\] The value (?:'(?<value>.*)' )?is not facet-valid\.)re",
      "[Der Wert »{value}« {place}|Der Inhalt {of}] erfüllt die Vorgabe »{facet}« des Schemas nicht." },

    // Unique values and references between them
    { "duplicate-key", TScope::Subject, "Duplicate key-sequence [", "",
      R"re(Duplicate key-sequence \[(?<keys>.*)\] in (?:unique|key) identity-constraint '(?<rule>[^']*)'\.)re",
      "Im Element »{elem}« kommt {keys:keys} ein weiteres Mal vor; jeder Wert darf nur einmal vorkommen "
      "(Regel »{rule:name}«)." },
    { "keyref-without-target", TScope::Subject, "No match found for key-sequence [", "",
      R"re(No match found for key-sequence \[(?<keys>.*)\] of keyref '(?<rule>[^']*)'\.)re",
      "Das Element »{elem}« verweist auf {keys:keysacc}, aber einen Eintrag mit diesem Wert gibt es nicht "
      "(Regel »{rule:name}«)." },
    { "keyref-ambiguous", TScope::Subject, "More than one match found for key-sequence [", "",
      R"re(More than one match found for key-sequence \[(?<keys>.*)\] of keyref '(?<rule>[^']*)'\.)re",
      "Das Element »{elem}« verweist auf {keys:keysacc}, aber diesen Wert gibt es mehrmals, so dass der Verweis "
      "nicht eindeutig ist (Regel »{rule:name}«)." },
    { "key-field-missing", TScope::Subject, "Not all fields of ", "",
      R"re(Not all fields of (?:key|unique|keyref) identity-constraint '(?<rule>[^']*)' evaluate to a node\.)re",
      "Im Element »{elem}« fehlt eine Angabe, die zur eindeutigen Kennzeichnung nötig ist (Regel »{rule:name}«)." },
    { "key-field-repeated", TScope::Subject, "The XPath '", " evaluates to a node-set with more than one member",
      R"re(The XPath '(?<path>.*)' of a field of (?:key|unique|keyref) identity-constraint '(?<rule>[^']*)' evaluates to a node-set with more than one member\.)re",
      "Im Element »{elem}« kommt »{path}« mehrmals vor; zur eindeutigen Kennzeichnung (Regel »{rule:name}«) "
      "darf es nur einmal vorkommen." },
    { "key-field-not-simple", TScope::Subject, "The XPath '", " does evaluate to a node of non-simple type",
      R"re(The XPath '(?<path>.*)' of a field of (?:key|unique|keyref) identity-constraint '(?<rule>[^']*)' does evaluate to a node of non-simple type\.)re",
      "Im Element »{elem}« darf »{path}« zur eindeutigen Kennzeichnung (Regel »{rule:name}«) nur einen "
      "einfachen Wert enthalten, keine Unterelemente." },
    { "duplicate-id", TScope::Whole, "ID ", " already defined",
      R"re(ID (?<value>.*) already defined)re",
      "Die Kennung »{value}« ist im Dokument schon einmal vergeben; jede Kennung (ID) darf nur einmal vorkommen." },
    { "unknown-id-reference", TScope::Whole, "", " references an unknown ID \"",
      R"re((?:IDREFS? attribute|attribute) (?<name>\S+)(?: line \d+)? references an unknown ID "(?<value>.*)")re",
      "Das Attribut »{name}« verweist auf die Kennung »{value}«, die es im Dokument nicht gibt." },

    // The XML itself
    { "tag-mismatch", TScope::Whole, "Opening and ending tag mismatch: ", "",
      R"re(Opening and ending tag mismatch: (?<open>\S+) line (?<line>\d+) and (?:(?<unparsable>)unparsable|(?<same>)\k<open>|(?<close>\S+)))re",
      "Das Element »{open}« aus Zeile {line} wird nicht richtig geschlossen: [es fehlt »</{open}>«{unparsable}"
      "|das schließende Tag hat ein anderes Präfix als das öffnende{same}|hier steht »</{close}>« statt »</{open}>«]." },
    { "premature-end", TScope::Whole, "Premature end of data in tag ", "",
      R"re(Premature end of data in tag (?<name>\S+) line (?<line>\d+))re",
      "Die Datei endet zu früh: das Element »{name}« aus Zeile {line} wird nicht mehr geschlossen." },
    { "end-tag-missing", TScope::Whole, "", "EndTag: '</' not found",
      R"re((?:xmlParse)?EndTag: '</' not found)re",
      "Hier fehlt ein schließendes Tag »</…>«." },
    { "extra-content", TScope::Whole, "Extra content at the end of the document", "",
      R"re(Extra content at the end of the document)re",
      "Das Dokument endet hier nicht richtig: entweder fehlen schließende Tags, oder nach dem äußersten Element "
      "folgt weiterer Inhalt. Ein Dokument hat genau ein äußerstes Element, das alles andere umschließt." },
    { "expected-closing-bracket", TScope::Whole, "expected '>'", "",
      R"re(expected '>')re",
      "Hier fehlt das Zeichen »>«, mit dem ein Tag endet." },
    { "start-tag-not-closed", TScope::Whole, "Couldn't find end of Start Tag ", "",
      R"re(Couldn't find end of Start Tag (?<name>\S+)(?: line (?<line>\d+))?)re",
      "Das Tag »<{name}«[ aus Zeile {line}] wird nicht mit »>« oder »/>« abgeschlossen." },
    { "invalid-element-name", TScope::Whole, "", "StartTag: invalid element name",
      R"re((?:xmlParse)?StartTag: invalid element name)re",
      "Nach »<« folgt kein gültiger Elementname. Ein »<« im Text muss als »&lt;« geschrieben werden." },
    { "attribute-syntax", TScope::Whole, "", "",
      R"re(attributes construct error|xmlParseStartTag: problem parsing attributes|error parsing attribute name)re",
      "Die Attribute in diesem Tag sind fehlerhaft geschrieben; richtig ist name=\"Wert\", mehrere Attribute "
      "durch Leerzeichen getrennt." },
    { "attribute-value-unquoted", TScope::Whole, "AttValue: \" or ' expected", "",
      R"re(AttValue: " or ' expected)re",
      "Ein Attributwert muss in Anführungszeichen stehen, z. B. name=\"Wert\"." },
    { "attribute-value-unterminated", TScope::Whole, "AttValue: ", " expected",
      R"re(AttValue: (?:'|") expected)re",
      "Ein Attributwert wird nicht mit demselben Anführungszeichen beendet, mit dem er beginnt." },
    { "attribute-value-with-lt", TScope::Whole, "Unescaped '<' not allowed in attributes values", "",
      R"re(Unescaped '<' not allowed in attributes values)re",
      "Ein Attributwert enthält »<«; dort muss es als »&lt;« geschrieben werden." },
    { "attribute-without-value", TScope::Whole, "", " mandates value for attribute ",
      R"re(\w+ mandates value for attribute (?<name>.*))re",
      "Das Attribut »{name}« hat keinen Wert; richtig ist z. B. {name}=\"…\"." },
    { "attribute-repeated", TScope::Whole, "", "ttribute ",
      R"re((?:Namespaced )?Attribute (?<name>\S+)(?: in '[^']*')? redefined)re",
      "Das Attribut »{name}« steht mehrmals im selben Tag; jedes Attribut darf nur einmal vorkommen." },
    { "undefined-entity", TScope::Whole, "Entity '", " not defined",
      R"re(Entity '(?<name>.*)' not defined)re",
      "[»&{name};« gibt es nur in HTML, nicht in XML: schreiben Sie {name:entity}."
      "|»&{name};« ist kein bekanntes Zeichenkürzel; XML kennt nur »&lt;«, »&gt;«, »&amp;«, »&quot;« und »&apos;«. "
      "Ein einzelnes »&« im Text muss als »&amp;« geschrieben werden.]" },
    { "lone-ampersand", TScope::Whole, "", "EntityRef: no name",
      R"re(xmlParse(?:String)?EntityRef: no name)re",
      "Hier steht ein einzelnes »&«; im Text muss es als »&amp;« geschrieben werden." },
    { "entity-without-semicolon", TScope::Whole, "EntityRef: expecting ';'", "",
      R"re(EntityRef: expecting ';')re",
      "Nach einem Zeichenkürzel wie »&amp« fehlt das abschließende »;«. Ein »&« im Text muss als »&amp;« "
      "geschrieben werden." },
    { "not-utf8", TScope::Whole, "Input is not proper UTF-8, indicate encoding !", "",
      R"re(Input is not proper UTF-8, indicate encoding !(?:\s*Bytes: (?<byte>0x[0-9A-Fa-f]{2}).*)?)re",
      "Die Datei enthält hier ein Zeichen, das kein gültiges UTF-8 ist[ (Byte {byte})]. Speichern Sie die Datei "
      "als UTF-8, oder nennen Sie die tatsächliche Kodierung am Anfang, z. B. "
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>." },
    { "character-out-of-range", TScope::Whole, "Char 0x", " out of allowed range",
      R"re(Char 0x(?<hex>[0-9A-Fa-f]+) out of allowed range)re",
      "Die Datei enthält das Zeichen {hex:hex}, das in XML nicht erlaubt ist." },
    { "invalid-character", TScope::Whole, "PCDATA invalid Char value ", "",
      R"re(PCDATA invalid Char value (?<code>\d+))re",
      "Der Text enthält das Zeichen {code:code}, das in XML nicht erlaubt ist (meist ein unsichtbares "
      "Steuerzeichen)." },
    { "invalid-character-reference", TScope::Whole, "xmlParse", "CharRef: invalid xmlChar value ",
      R"re(xmlParse(?:String)?CharRef: invalid xmlChar value (?<code>\d+))re",
      "Ein Zeichenverweis »&#…;« steht hier für das Zeichen {code:code}, das in XML nicht erlaubt ist." },
    { "malformed-character-reference", TScope::Whole, "", "CharRef: ",
      R"re(CharRef: invalid (?:hexadecimal |decimal )?value|xmlParse(?:String)?CharRef: character reference out of bounds)re",
      "Ein Zeichenverweis »&#…;« ist falsch geschrieben; richtig ist z. B. »&#228;« oder »&#xE4;«." },
    { "blank-needed", TScope::Whole, "", "",
      R"re((?:Blank|Space) needed (?:here|after '<\?xml')|Space required (?:after|before) .*)re",
      "Hier fehlt ein Leerzeichen zwischen zwei Angaben." },
    { "document-empty", TScope::Whole, "Document is empty", "",
      R"re(Document is empty)re",
      "Die Datei enthält kein XML-Dokument: sie ist leer oder beginnt nicht mit »<«." },
    { "start-tag-expected", TScope::Whole, "Start tag expected, '<' not found", "",
      R"re(Start tag expected, '<' not found)re",
      "Am Anfang fehlt das erste Element; ein XML-Dokument beginnt mit einem Tag wie »<Name>«." },
    { "namespace-not-absolute", TScope::Whole, "xmlns", " is not absolute",
      R"re(xmlns(?::(?<prefix>[^\s:]+))?: URI (?<uri>.*) is not absolute)re",
      "Die Namensraum-Angabe »{uri}« ist keine vollständige Adresse; üblich sind Formen wie »urn:…« oder "
      "»http://…«." },
    { "namespace-invalid", TScope::Whole, "xmlns", " is not a valid URI",
      R"re(xmlns(?::(?<prefix>[^\s:]+))?: '(?<uri>.*)' is not a valid URI)re",
      "Die Namensraum-Angabe »{uri}« ist keine gültige Adresse (URI)." },
    { "namespace-empty", TScope::Whole, "xmlns:", ": Empty XML namespace is not allowed",
      R"re(xmlns:(?<prefix>\S+): Empty XML namespace is not allowed)re",
      "Für das Präfix »{prefix}« ist ein leerer Namensraum angegeben (xmlns:{prefix}=\"\"); das ist nicht erlaubt." },
    { "undefined-prefix", TScope::Whole, "Namespace prefix ", " is not defined",
      R"re(Namespace prefix (?<prefix>\S+) (?:for (?<attr>\S+) )?on (?<elem>\S+) is not defined)re",
      "Das Präfix »{prefix}« [im Attribut »{prefix}:{attr}«|im Element »{prefix}:{elem}«] ist nicht festgelegt; "
      "es fehlt die Angabe xmlns:{prefix}=\"…\"." },
    { "comment-double-hyphen", TScope::Whole, "", "",
      R"re(Double hyphen within comment(?::.*)?|Comment must not contain '--' \(double-hyphen\))re",
      "Ein Kommentar enthält »--«; innerhalb von Kommentaren ist das nicht erlaubt." },
    { "comment-not-terminated", TScope::Whole, "Comment not terminated", "",
      R"re(Comment not terminated(?:\s.*)?)re",
      "Ein Kommentar »<!--« wird nicht mit »-->« beendet." },
    { "cdata-not-terminated", TScope::Whole, "CData section not finished", "",
      R"re(CData section not finished(?:\s.*)?)re",
      "Ein Abschnitt »<!\\[CDATA\\[« wird nicht mit »\\]\\]>« beendet." },
    { "cdata-end-in-text", TScope::Whole, "Sequence ']]>' not allowed in content", "",
      R"re(Sequence '\]\]>' not allowed in content)re",
      "Die Zeichenfolge »\\]\\]>« darf im Text nicht stehen; schreiben Sie »\\]\\]&gt;«." },
    { "unsupported-encoding", TScope::Whole, "Unsupported encoding ", "",
      R"re(Unsupported encoding (?<name>.*))re",
      "Die Zeichenkodierung »{name}« am Anfang der Datei ist unbekannt; üblich ist »UTF-8«." },
    { "encoding-mismatch", TScope::Whole, "Document labelled UTF-16 but has UTF-8 content", "",
      R"re(Document labelled UTF-16 but has UTF-8 content)re",
      "Am Anfang der Datei steht die Kodierung UTF-16, gespeichert ist sie aber in UTF-8; ändern Sie die Angabe "
      "in encoding=\"UTF-8\"." },
    { "xml-declaration-misplaced", TScope::Whole, "XML declaration allowed only at the start of the document", "",
      R"re(XML declaration allowed only at the start of the document)re",
      "Die Zeile »<?xml …?>« muss ganz am Anfang der Datei stehen, ohne Leerzeichen oder Leerzeilen davor." },
    { "xml-declaration-unterminated", TScope::Whole, "parsing XML declaration: '?>' expected", "",
      R"re(parsing XML declaration: '\?>' expected)re",
      "Die Zeile »<?xml …?>« am Anfang der Datei wird nicht mit »?>« beendet." },
    { "xml-declaration-without-version", TScope::Whole, "Malformed declaration expecting version", "",
      R"re(Malformed declaration expecting version)re",
      "In der Zeile »<?xml …?>« am Anfang der Datei fehlt die Angabe version=\"1.0\"." },
    { "xml-space-value", TScope::Whole, "Invalid value \"", " for xml:space ",
      R"re(Invalid value "(?<value>.*)" for xml:space : "default" or "preserve" expected)re",
      "Das Attribut xml:space hat den Wert »{value}«; erlaubt sind nur »default« und »preserve«." },
    { "xml-lang-value", TScope::Whole, "Malformed value for xml:lang : ", "",
      R"re(Malformed value for xml:lang : (?<value>.*))re",
      "Das Attribut xml:lang hat den Wert »{value}«; erwartet wird ein Sprachkürzel wie »de« oder »de-DE«." },
    { "nesting-too-deep", TScope::Whole, "Excessive depth in document: ", "",
      R"re(Excessive depth in document: (?<depth>\d+) use XML_PARSE_HUGE option)re",
      "Das Dokument ist zu tief verschachtelt: mehr als {depth} Ebenen von Elementen ineinander." },
    // An address the network lock (offlinecatalog.h) sent to a place of its own.
    { "network-address-blocked", TScope::Whole, "failed to load external entity \"file:///dev/null/Netzsperre/", "",
      R"re(failed to load external entity "file:///dev/null/Netzsperre/(?<scheme>https?|ftp)/(?<rest>.*)")re",
      "Die Adresse »{scheme}://{rest}« liegt im Netz, und der Validator lädt nichts aus dem Netz. Legen Sie eine "
      "Kopie dieser Datei bei den Schemas ab und ordnen Sie sie der Adresse im XML-Katalog XSD/catalog.xml zu." },
    { "file-not-loaded", TScope::Whole, "failed to load external entity \"", "",
      R"re(failed to load external entity "(?<name>.*)")re",
      "Die Datei »{name}« konnte nicht geladen werden; prüfen Sie, ob es sie gibt und ob sie lesbar ist." },
};
// clang-format on

struct TShape
{
    // The same columns as in TShapeRow, converted once to Qt strings so that comparing a message
    // with a lead or needle needs no conversion per row.
    QString Id;
    TScope Scope = TScope::Whole;
    QString Lead;
    QString Needle;
    QRegularExpression Pattern;
    QString Template;
};

// The list is built at the first call; the language guarantees that this happens once even when
// several threads arrive together. After that it is handed out as const and stays unchanged.
const QList<TShape> &Shapes()
{
    static const QList<TShape> shapes = [] {
        QList<TShape> list;
        // The rows are appended in the table's order, which the search for the first match relies
        // on.
        for (const TShapeRow &row : ShapeRows) {
            TShape shape;
            shape.Id = QString::fromLatin1(row.Id);
            shape.Scope = row.Scope;
            shape.Lead = QString::fromUtf8(row.Lead);
            shape.Needle = QString::fromUtf8(row.Needle);
            // Values may span lines: "." takes line breaks too. Each pattern is
            // compiled when a message first gets past its lead and needle:
            // most runs meet a handful of the shapes.
            shape.Pattern
                = QRegularExpression(QStringLiteral("\\A(?:") + QString::fromUtf8(row.Pattern) + QStringLiteral(")\\z"),
                    QRegularExpression::DotMatchesEverythingOption);
            // Templates hold umlauts and »« quotes, so they have to be read as UTF-8.
            shape.Template = QString::fromUtf8(row.Template);
            list.append(shape);
        }
        return list;
    }();
    return shapes;
}

// "{ns}local" or "local".
struct TQName
{
    // Empty for a name without a namespace, which the templates and the word helpers treat as
    // "ohne Namensraum" or leave out.
    QString Namespace;
    QString Local;
};

// "{urn:a}Name" gives "urn:a" and "Name", and plain "Name" gives an empty namespace. The last
// closing brace is taken, so a brace inside the namespace stays part of it. A text that opens a
// brace without closing it is kept whole as the local name.
TQName SplitQName(QStringView qname)
{
    if (qname.startsWith(u'{')) {
        const qsizetype close = qname.lastIndexOf(u'}');
        if (close > 0)
            return { qname.mid(1, close - 1).toString(), qname.mid(close + 1).toString() };
    }
    return { QString(), qname.toString() };
}

// What the validator's "Element 'E'[, attribute 'A']: " names.
struct TSubject
{
    TQName Element;
    bool HasAttribute = false;
    // Has a meaning only while HasAttribute is true; otherwise both its parts are empty.
    TQName Attribute;
};

// Where the parts of "Element 'E'[, attribute 'A']: BODY" stand.
struct TSubjectBounds
{
    // All positions are offsets into the text handed to SubjectBounds, and the ends point just
    // behind the last character of the name. BodyStart alone tells whether the others may be used:
    // ElementStart or AttributeStart can already be set when the text turns out to have no
    // complete subject.
    qsizetype ElementStart = 0;
    qsizetype ElementEnd = 0;
    qsizetype AttributeStart = -1; // -1 without an attribute
    qsizetype AttributeEnd = -1;
    qsizetype BodyStart = -1; // -1: the message has no subject
};

// Finds positions only and builds no strings, so that the yes-or-no check can use it cheaply for
// every finding. In "Element 'a', attribute 'b': X" the element runs from 9 to 10, the attribute
// lead of 14 characters puts the attribute at 24 to 25, and the body starts at 28.
TSubjectBounds SubjectBounds(QStringView message)
{
    static const QString elementLead = QStringLiteral("Element '");
    static const QString attributeLead = QStringLiteral("', attribute '");
    static const QString close = QStringLiteral("': ");
    TSubjectBounds bounds;
    if (!message.startsWith(elementLead))
        return bounds;
    bounds.ElementStart = elementLead.size();
    bounds.ElementEnd = message.indexOf(u'\'', bounds.ElementStart);
    if (bounds.ElementEnd < 0)
        return bounds;
    // The rest still begins with the closing apostrophe, which is why both texts compared with it
    // start with one.
    const QStringView rest = message.mid(bounds.ElementEnd);
    if (rest.startsWith(close)) {
        bounds.BodyStart = bounds.ElementEnd + close.size();
        return bounds;
    }
    if (!rest.startsWith(attributeLead))
        return bounds;
    bounds.AttributeStart = bounds.ElementEnd + attributeLead.size();
    // The end of the attribute's name is looked for with the colon and blank included, so an
    // apostrophe alone does not end it. Without that ending BodyStart stays -1 and the message
    // counts as one without a subject.
    bounds.AttributeEnd = message.indexOf(close, bounds.AttributeStart);
    if (bounds.AttributeEnd >= 0)
        bounds.BodyStart = bounds.AttributeEnd + close.size();
    return bounds;
}

// Splits the subject off; false when the message has none.
bool SplitSubject(QStringView message, TSubject &subject, QStringView &body)
{
    // On failure neither `subject` nor `body` is touched. On success `body` is a view into
    // `message`, so the text behind it must live as long as the body is used.
    const TSubjectBounds bounds = SubjectBounds(message);
    if (bounds.BodyStart < 0)
        return false;
    subject.Element = SplitQName(message.mid(bounds.ElementStart, bounds.ElementEnd - bounds.ElementStart));
    if (bounds.AttributeStart >= 0) {
        subject.HasAttribute = true;
        subject.Attribute = SplitQName(message.mid(bounds.AttributeStart, bounds.AttributeEnd - bounds.AttributeStart));
    }
    body = message.mid(bounds.BodyStart);
    return true;
}

QString Quoted(const QString &text)
{
    return QStringLiteral("»") + text + QStringLiteral("«");
}

// "A", "A oder B", "A, B oder C".
QString GermanAlternatives(const QStringList &items)
{
    // value(0) gives an empty string for an empty list, where first() would not be allowed.
    if (items.size() <= 1)
        return items.value(0);
    // For A, B and C the first two are joined with a comma and the last is added with "oder".
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" oder ")
        + items.last();
}

// Splits "'a', 'b', 'c'" (the validator's lists of quoted values).
QStringList QuotedValues(QStringView text)
{
    // The outer apostrophes go first, and then the text is split at the full sequence of
    // apostrophe, comma, blank, apostrophe. A comma inside a value thus does no harm: "'a, b',
    // 'c'" gives "a, b" and "c". The text "''" gives one empty value, not an empty list.
    QStringView inner = text.trimmed();
    if (inner.startsWith(u'\''))
        inner = inner.mid(1);
    if (inner.endsWith(u'\''))
        inner.chop(1);
    QStringList values;
    for (const QStringView value : inner.split(QStringLiteral("', '")))
        values.append(value.toString());
    return values;
}

// Built-in types in the words of the lab, not of the schema.
QString BuiltInTypeWords(const QString &name)
{
    // The table is filled once and looked up by the name without its "xs:". A name that is not in
    // it gives an empty string, which TypeWords takes as the sign to use its general wording.
    static const QHash<QString, QString> words = [] {
        const char *const rows[][2] = {
            { "string", "ein Text" },
            { "normalizedString", "ein Text ohne Zeilenumbrüche und Tabulatoren" },
            { "token", "ein Text ohne Zeilenumbrüche, Tabulatoren und doppelte Leerzeichen" },
            { "language", "ein Sprachkürzel wie »de« oder »de-DE«" },
            { "Name", "ein Name ohne Leerzeichen, der mit einem Buchstaben beginnt" },
            { "NCName", "ein Name ohne Leerzeichen und Doppelpunkt, der mit einem Buchstaben oder »_« beginnt" },
            { "NMTOKEN", "ein Wort aus Buchstaben, Ziffern und ».«, »-«, »_« oder »:«, ohne Leerzeichen" },
            { "NMTOKENS",
                "eine Liste von Wörtern aus Buchstaben, Ziffern und ».«, »-«, »_« oder »:«, durch "
                "Leerzeichen getrennt" },
            { "ID",
                "eine Kennung, die mit einem Buchstaben oder »_« beginnt, weder Leerzeichen noch Doppelpunkt "
                "enthält und im Dokument nur einmal vorkommt" },
            { "IDREF",
                "ein Verweis auf eine Kennung im Dokument (beginnt mit einem Buchstaben oder »_«, ohne "
                "Leerzeichen und Doppelpunkt)" },
            { "IDREFS", "eine Liste von Verweisen auf Kennungen im Dokument, durch Leerzeichen getrennt" },
            { "ENTITY", "der Name einer im Dokument vereinbarten Entität" },
            { "ENTITIES", "eine Liste von Namen im Dokument vereinbarter Entitäten, durch Leerzeichen getrennt" },
            { "NOTATION", "der Name einer vereinbarten Notation" },
            { "QName", "ein Name, wenn nötig mit vereinbartem Präfix (präfix:name)" },
            { "anyURI", "eine Adresse (URI), z. B. »https://…« oder »urn:…«" },
            { "boolean", "ein Wahrheitswert (true/false/1/0)" },
            { "decimal", "eine Dezimalzahl mit Punkt als Trennzeichen, z. B. »12.5«" },
            { "float", "eine Zahl mit Punkt als Trennzeichen, z. B. »12.5« oder »1.5E3«" },
            { "double", "eine Zahl mit Punkt als Trennzeichen, z. B. »12.5« oder »1.5E3«" },
            { "integer", "eine ganze Zahl" },
            { "long", "eine ganze Zahl" },
            { "int", "eine ganze Zahl von -2147483648 bis 2147483647" },
            { "short", "eine ganze Zahl von -32768 bis 32767" },
            { "byte", "eine ganze Zahl von -128 bis 127" },
            { "nonNegativeInteger", "eine ganze Zahl ab 0" },
            { "positiveInteger", "eine ganze Zahl ab 1" },
            { "nonPositiveInteger", "eine ganze Zahl, höchstens 0" },
            { "negativeInteger", "eine ganze Zahl unter 0" },
            { "unsignedLong", "eine ganze Zahl ab 0" },
            { "unsignedInt", "eine ganze Zahl von 0 bis 4294967295" },
            { "unsignedShort", "eine ganze Zahl von 0 bis 65535" },
            { "unsignedByte", "eine ganze Zahl von 0 bis 255" },
            { "date", "ein Datum der Form JJJJ-MM-TT" },
            { "dateTime", "ein Zeitpunkt der Form JJJJ-MM-TTThh:mm:ss" },
            { "time", "eine Uhrzeit der Form hh:mm:ss" },
            { "duration", "eine Dauer der Form PnYnMnDTnHnMnS, z. B. »P1DT2H« für einen Tag und zwei Stunden" },
            { "gYear", "eine Jahreszahl der Form JJJJ" },
            { "gYearMonth", "ein Monat der Form JJJJ-MM" },
            { "gMonth", "ein Monat der Form --MM" },
            { "gMonthDay", "ein Tag im Jahr der Form --MM-TT" },
            { "gDay", "ein Tag im Monat der Form ---TT" },
            { "hexBinary", "eine gerade Anzahl von Hexadezimalziffern (0-9, A-F)" },
            { "base64Binary", "Base64-kodierte Daten" },
        };
        QHash<QString, QString> table;
        for (const auto &row : rows)
            table.insert(QString::fromLatin1(row[0]), QString::fromUtf8(row[1]));
        return table;
    }();
    return words.value(name);
}

// "xs:byte" gives the words of the table, an "xs:" name missing there gives "ein Wert der Art"
// with the bare name, and a schema's own type "{urn:a}Betrag" gives "ein Wert der Art »Betrag«"
// without its namespace.
QString TypeWords(const QString &type)
{
    static const QString builtInLead = QStringLiteral("xs:");
    if (type.startsWith(builtInLead)) {
        const QString words = BuiltInTypeWords(type.mid(builtInLead.size()));
        if (!words.isEmpty())
            return words;
        return QStringLiteral("ein Wert der Art ") + Quoted(type.mid(builtInLead.size()));
    }
    return QStringLiteral("ein Wert der Art ") + Quoted(SplitQName(type).Local);
}

// One entry of the validator's "Expected is ( ... )" list: a name, or a
// wildcard for "any element of namespace N" ("{N}*"), "of any other namespace
// than N" ("##other{N}*") or any element at all ("*", "{*}*").
struct TExpectedItem
{
    TQName Name;
    // True for "##other{N}*": the namespace in Name is then the one that is excluded, not the one
    // that is wanted.
    bool Other = false;
    // "*" cannot be the name of an XML element, so the local part is enough to recognise a
    // wildcard in each of its forms.
    bool Wildcard() const { return Name.Local == u'*'; }
};

// The text between the brackets is cut at comma and blank. "{urn:a}X, ##other{urn:b}*" gives the
// name X in urn:a and a wildcard with Other set whose namespace is urn:b. The order of the
// validator is kept, and the guesses below prefer the earlier entry.
QList<TExpectedItem> ExpectedItems(QStringView list)
{
    QList<TExpectedItem> items;
    for (const QStringView item : list.split(QStringLiteral(", "))) {
        QStringView rest = item.trimmed();
        TExpectedItem entry;
        // The marker stands before the brace and has to come off first, or SplitQName would see no
        // namespace; 7 is its length.
        entry.Other = rest.startsWith(QStringLiteral("##other"));
        if (entry.Other)
            rest = rest.mid(7);
        entry.Name = SplitQName(rest);
        items.append(entry);
    }
    return items;
}

// The validator lists at most ten names; a list of ten may be cut short.
constexpr qsizetype MostExpectedListed = 10;

// The leading blank belongs to the result because callers attach it straight to a quoted name. The
// overload with a list and a subject further down uses this one for its own sentence.
QString NamespaceWords(const QString &ns)
{
    return ns.isEmpty() ? QStringLiteral(" ohne Namensraum") : QStringLiteral(" im Namensraum ") + Quoted(ns);
}

bool IsSeparator(QChar c)
{
    return c == u':' || c == u'/' || c == u'#';
}

// The dot counts as well, so that stepping back from the last digit of "2.1" reaches the start of
// the number and does not stop at the dot.
bool IsVersionCharacter(QChar c)
{
    return c.isDigit() || c == u'.';
}

// How the namespace found differs from the one expected, said so that nobody
// has to compare two long addresses character by character: the part of
// each between the separators around the difference, and whether only a
// version number differs.
QString NamespaceDifference(const QString &expected, const QString &found)
{
    // If both namespaces have at most 30 characters, the whole of the one found is quoted; the
    // caller has already written the expected one just before. Only longer ones go through the
    // search for the differing part.
    constexpr qsizetype shortEnough = 30;
    if (found.isEmpty())
        return QStringLiteral(" (hier steht es ohne Namensraum)");
    if (expected.isEmpty() || (expected.size() <= shortEnough && found.size() <= shortEnough))
        return QStringLiteral(" (hier steht es im Namensraum ") + Quoted(found) + u')';
    // Take "urn:example:invoice:schema:2.1:core" as expected and the same with "2.0" as found. The
    // common beginning has 29 characters and ends behind "2.", the common end is ":core" with 5.
    // Stepping back over the version leaves a beginning of 27, so the parts compared are "2.1" and
    // "2.0", and the result shows »…:2.0…« instead of »…:2.1…«.
    qsizetype prefix = 0;
    while (prefix < expected.size() && prefix < found.size() && expected.at(prefix) == found.at(prefix))
        ++prefix;
    // The end may use only what the common beginning has left over in each text. Without that
    // bound the two would overlap for "aa" against "aaa", and the size of the middle part would
    // become negative.
    qsizetype suffix = 0;
    while (suffix < expected.size() - prefix && suffix < found.size() - prefix
        && expected.at(expected.size() - 1 - suffix) == found.at(found.size() - 1 - suffix))
        ++suffix;
    // A version is taken whole: "2.1" against "2.0", "2017" against "2018".
    while (prefix > 0 && IsVersionCharacter(expected.at(prefix - 1)))
        --prefix;
    // The character tested is the first one of the common end. For "2017" against "2027" the
    // shared "7" is given back here, so that the whole years are compared and not just "1" and
    // "2".
    while (suffix > 0 && IsVersionCharacter(expected.at(expected.size() - suffix)))
        --suffix;
    const QStringView expectedPart = QStringView(expected).mid(prefix, expected.size() - prefix - suffix);
    const QStringView foundPart = QStringView(found).mid(prefix, found.size() - prefix - suffix);
    static const QRegularExpression version(QStringLiteral("\\A[0-9]+(?:\\.[0-9]+)*\\z"));
    // Both parts must be pure numbers with dots between them. If one is empty or holds a letter,
    // the sentence speaks of a different namespace in general and not of a version.
    const bool versionOnly
        = version.match(expectedPart.toString()).hasMatch() && version.match(foundPart.toString()).hasMatch();
    // The beginning of the shown part is found in `expected` alone; that is enough, because
    // everything before `prefix` is the same in both texts and the position fits `found` too.
    qsizetype from = prefix;
    while (from > 0 && !IsSeparator(expected.at(from - 1)))
        --from;
    if (from > 0)
        --from; // the separator shows where the part begins
    // The differing parts may have different lengths, so the right end is searched in each text
    // separately, starting behind its own part. The dots are added only on a side where something
    // was really cut off.
    const auto around = [from, prefix](const QString &ns, qsizetype partSize) {
        qsizetype to = prefix + partSize;
        while (to < ns.size() && !IsSeparator(ns.at(to)))
            ++to;
        return Quoted((from > 0 ? QStringLiteral("…") : QString()) + ns.mid(from, to - from)
            + (to < ns.size() ? QStringLiteral("…") : QString()));
    };
    return (versionOnly ? QStringLiteral("; der Namensraum hier unterscheidet sich davon nur in der Version: ")
                        : QStringLiteral("; der Namensraum hier weicht davon ab: "))
        + around(found, foundPart.size()) + QStringLiteral(" statt ") + around(expected, expectedPart.size());
}

// The expected entry with the misplaced element's name in another
// namespace, with what differs; empty when there is none.
QString NamespaceWords(const QString &list, const TSubject &misplaced)
{
    // Looks for an entry with the same local name but another namespace; wildcards are passed
    // over. An empty result makes the first alternative of "element-not-expected" fall away, and
    // the next one, the guess at a slip in the name, is tried.
    for (const TExpectedItem &item : ExpectedItems(list)) {
        if (!item.Wildcard() && item.Name.Local == misplaced.Element.Local
            && item.Name.Namespace != misplaced.Element.Namespace)
            return Quoted(item.Name.Local) + NamespaceWords(item.Name.Namespace)
                + NamespaceDifference(item.Name.Namespace, misplaced.Element.Namespace);
    }
    return QString();
}

QString ExpectedWords(const QString &list)
{
    // Namespaces are dropped for named elements and shown only for wildcards, where they are the
    // whole information. The test for a wildcard without a real namespace comes before the one for
    // Other, so that an empty name or "*" is never quoted as a namespace.
    const QList<TExpectedItem> entries = ExpectedItems(list);
    QStringList items;
    for (const TExpectedItem &item : entries) {
        if (!item.Wildcard())
            items.append(Quoted(item.Name.Local));
        else if (item.Name.Namespace.isEmpty() || item.Name.Namespace == u'*')
            items.append(QStringLiteral("ein beliebiges Element"));
        else if (item.Other)
            items.append(QStringLiteral("ein Element aus einem anderen Namensraum als ") + Quoted(item.Name.Namespace));
        else
            items.append(QStringLiteral("ein beliebiges Element aus dem Namensraum ") + Quoted(item.Name.Namespace));
    }
    // With nine entries the list is complete and said as it is. With ten nobody can tell whether
    // more were left out, so the wording becomes "unter anderem" and names the limit.
    if (entries.size() >= MostExpectedListed)
        return QStringLiteral("unter anderem ") + GermanAlternatives(items)
            + QStringLiteral(" (der Validator nennt höchstens zehn)");
    return GermanAlternatives(items);
}

// Whether `a` and `b` differ by no more than letter case, or by one letter
// left out, added, changed or two neighbours swapped.
bool OneEditApart(QStringView a, QStringView b)
{
    // Equal names are no slip; that case is left to the check for a different namespace. With
    // fewer than three letters one edit would turn nearly every name into another, so short names
    // are never guessed at.
    if (a == b || a.size() < 3 || b.size() < 3)
        return false;
    // Any number of letters may differ in case here. The tests below compare exactly, so a name
    // with one wrong letter and another in the wrong case is not taken as a slip.
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    // From here on `a` is the shorter one, so a single test covers a letter left out and a letter
    // added.
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    // `i` stops at the first difference; if `a` is merely the beginning of `b`, it ends at
    // a.size(), and the rest of `a` is empty.
    qsizetype i = 0;
    while (i < a.size() && a.at(i) == b.at(i))
        ++i;
    // Skipping one letter of the longer name must make the rests equal: for "Nam" and "Name" the
    // first difference is at 3, and both rests are empty.
    if (a.size() < b.size())
        return a.mid(i) == b.mid(i + 1);
    if (a.mid(i + 1) == b.mid(i + 1))
        return true;
    // Two neighbours swapped: "Nmae" and "Name" differ first at 1, the letters at 1 and 2 match
    // crosswise, and "e" is left in both. The bound on `i` keeps the access to the second letter
    // inside the name.
    return i + 1 < a.size() && a.at(i) == b.at(i + 1) && a.at(i + 1) == b.at(i) && a.mid(i + 2) == b.mid(i + 2);
}

// An expected name the misplaced element's name is likely a slip of.
QString GuessWords(const QString &list, const TSubject &misplaced)
{
    // Only local names are compared, and the first entry that is close enough wins. Without one
    // the empty result lets the template go on to its next alternative.
    for (const TExpectedItem &item : ExpectedItems(list)) {
        if (!item.Wildcard() && OneEditApart(misplaced.Element.Local, item.Name.Local))
            return Quoted(item.Name.Local);
    }
    return QString();
}

// The one element expected, when the list names one and no wildcard.
QString SingleWords(const QString &list)
{
    // An empty result for several entries or a wildcard sends the template on to the alternative
    // that lists the names, since "es fehlt vermutlich" can be said only of one certain element.
    const QList<TExpectedItem> items = ExpectedItems(list);
    if (items.size() != 1 || items.first().Wildcard())
        return QString();
    return Quoted(items.first().Name.Local);
}

// The attributes of the published e-invoice schemas' components (codes,
// identifiers, amounts, quantities), which a hand-written file often
// misspells in their letter case ("schemeId").
QString AttributeGuess(const QString &name)
{
    static const char16_t *const known[] = { u"schemeID", u"schemeName", u"schemeAgencyID", u"schemeAgencyName",
        u"schemeVersionID", u"schemeDataURI", u"schemeURI", u"listID", u"listAgencyID", u"listAgencyName", u"listName",
        u"listVersionID", u"listURI", u"listSchemeURI", u"currencyID", u"currencyCodeListVersionID", u"unitCode",
        u"unitCodeListID", u"unitCodeListVersionID", u"unitCodeListAgencyID", u"unitCodeListAgencyName", u"languageID",
        u"languageLocaleID", u"mimeCode", u"encodingCode", u"characterSetCode", u"filename" };
    // The names in the list belong to no namespace, so an attribute that has one is never compared
    // with them.
    const TQName attribute = SplitQName(name);
    if (!attribute.Namespace.isEmpty())
        return QString();
    for (const char16_t *candidate : known) {
        // "schemeId" equals "schemeID" but for letter case and gives that name. The list is
        // searched from the front, so where several names are one edit away the earlier one is
        // suggested. A name already spelled as in the list does not match itself.
        if (OneEditApart(attribute.Local, QStringView(candidate)))
            return QString::fromUtf16(candidate);
    }
    return QString();
}

// "leere Wert" for a value without a character but blanks; empty otherwise.
QString BlankWords(const QString &value)
{
    // The words carry the ending that fits after "Der", because the templates write "Der
    // {value:blank}". They come without quotes, since an empty pair of »« would tell a reader
    // little. Tabs and line breaks count as blanks too.
    if (value.isEmpty())
        return QStringLiteral("leere Wert");
    if (value.trimmed().isEmpty())
        return QStringLiteral("leere Wert (nur Leerzeichen)");
    return QString();
}

// Recognises the built-in whole number types by their "xs:" name. A schema's own type derived from
// one of them is not recognised, because the message gives no more than its name.
bool IsIntegerType(const QString &type)
{
    static const QRegularExpression integer(QStringLiteral(
        "\\Axs:(?:integer|long|int|short|byte|nonNegativeInteger|positiveInteger|nonPositiveInteger|negativeInteger|"
        "unsignedLong|unsignedInt|unsignedShort|unsignedByte)\\z"));
    return integer.match(type).hasMatch();
}

// A number written as people write it rather than as XML does: with a
// decimal comma, thousands separators, or both. Says how to write it.
QString NumberAdvice(const QString &value, const QString &type)
{
    // Surrounding blanks are dropped before the forms are tested, and the suggested spelling is
    // made from the trimmed text.
    const QString text = value.trimmed();
    // Most values are no number at all: a look at the first character spares the patterns.
    if (text.isEmpty() || !(text.at(0).isDigit() || text.at(0) == u'+' || text.at(0) == u'-' || text.at(0) == u','))
        return QString();
    // The pattern accepts "1.234.567,89": one to three digits, then groups of exactly three behind
    // dots, then perhaps a comma with decimals. "1234.567" does not fit, because four digits stand
    // before the first dot.
    static const QRegularExpression germanGroups(QStringLiteral("\\A[+-]?\\d{1,3}(?:\\.\\d{3})+(?:,\\d+)?\\z"));
    // The same with the roles of comma and dot exchanged, as in "1,234,567.89".
    static const QRegularExpression englishGroups(QStringLiteral("\\A[+-]?\\d{1,3}(?:,\\d{3})+(?:\\.\\d+)?\\z"));
    static const QRegularExpression blankGroups(
        QStringLiteral("\\A[+-]?\\d{1,3}(?:[ '\\x{00A0}\\x{202F}]\\d{3})+(?:[.,]\\d+)?\\z"));
    // The digits before the comma may be missing, so ",5" is recognised as well as "12,5". This is
    // why the quick test of the first character lets a comma through.
    static const QRegularExpression decimalComma(QStringLiteral("\\A[+-]?\\d*,\\d+\\z"));
    QString written;
    QString how;
    // "12,5" is clearly a decimal comma and becomes "12.5". "1,234" fits this pattern too, but
    // also that of English thousands, and is left to the branch that offers both readings.
    if (decimalComma.match(text).hasMatch() && !englishGroups.match(text).hasMatch()) {
        written = text;
        written.replace(u',', u'.');
        how = QStringLiteral("mit Dezimalkomma");
    } else if (germanGroups.match(text).hasMatch()
        && (text.contains(u',') || text.count(u'.') > 1 || IsIntegerType(type))) {
        // "1.234" alone is a decimal number too; only a whole number's type says it is grouped.
        written = text;
        // The dots have to go before the comma turns into one: "1.234,5" becomes "1234,5" and then
        // "1234.5". In the other order the decimal point would be removed along with the
        // separators.
        written.remove(u'.');
        written.replace(u',', u'.');
        // The original text is asked, because the comma in `written` has already been replaced.
        how = text.contains(u',') ? QStringLiteral("mit Tausenderpunkt und Dezimalkomma")
                                  : QStringLiteral("mit Tausenderpunkt");
    } else if (englishGroups.match(text).hasMatch()) {
        // "1,234" may be a decimal comma as well as a separator.
        written = text;
        // A dot in this form already stands before the decimals, so removing the commas is enough:
        // "1,234.5" becomes "1234.5".
        written.remove(u',');
        // One comma and no dot leaves it open whether thousands or decimals are meant. Two commas
        // or a dot settle it as thousands.
        how = text.count(u',') == 1 && !text.contains(u'.') ? QStringLiteral("mit Tausenderkomma oder Dezimalkomma")
                                                            : QStringLiteral("mit Tausenderkomma");
        // The choice hangs on the word "oder" in the text set just above, so the two have to be
        // changed together. For "1,234" the advice then offers "1234" and "1.234".
        if (how.contains(QStringLiteral("oder"))) {
            QString decimal = text;
            decimal.replace(u',', u'.');
            return QStringLiteral("Vermutlich ist die Zahl %1 geschrieben; in XML steht sie ohne "
                                  "Tausendertrennzeichen und mit Punkt vor den Nachkommastellen: »%2« oder »%3«.")
                .arg(how, written, decimal);
        }
    } else if (blankGroups.match(text).hasMatch()) {
        // "1 234,5" loses its group separators and becomes "1234.5". Ordinary and narrow no-break
        // spaces are removed as well, since they look like blanks to the reader.
        written = text;
        written.remove(QRegularExpression(QStringLiteral("[ '\\x{00A0}\\x{202F}]")));
        written.replace(u',', u'.');
        how = QStringLiteral("mit Leerzeichen oder Apostroph zwischen den Tausendern");
    } else {
        // Also reached by "1.234" when the type is not known to be a whole number: it is a proper
        // decimal as it stands, so nothing is suggested.
        return QString();
    }
    return QStringLiteral("Vermutlich ist die Zahl %1 geschrieben; in XML steht sie ohne Tausendertrennzeichen und "
                          "mit Punkt vor den Nachkommastellen: »%2«.")
        .arg(how, written);
}

// January is at index 0, so a month number is reduced by one before it is looked up. "März" makes
// it necessary to read the names as UTF-8.
const char *const MonthNames[] = { "Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September",
    "Oktober", "November", "Dezember" };

// The month must lie between 1 and 12, which the caller checks first; other numbers would read
// outside the table.
int DaysInMonth(qint64 year, int month)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Every fourth year, but a full century only when 400 divides it: 2000 has a 29 February, 1900
    // does not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A date or time of the right form that names no real day or time, such as
// "2018-02-30" or "25:00:00": what does not exist. Empty for any other value.
QString ImpossibleWords(const QString &value)
{
    // Date, "T", time and time zone are each optional in the pattern, so it also accepts
    // combinations that are no date or time, such as a date and a time without the "T" between
    // them. The tests after the match sort those out.
    static const QRegularExpression dateTime(
        QStringLiteral("\\A(?:(?<year>-?\\d{4,})-(?<month>\\d{2})-(?<day>\\d{2}))?(?<t>T)?(?:(?<hour>\\d{2}):"
                       "(?<minute>\\d{2}):(?<second>\\d{2})(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:\\d{2})?\\z"));
    const QString text = value.trimmed();
    // "hh:mm:ss" is the shortest form and has 8 characters. A value may begin with a minus sign
    // because a year can be negative.
    if (text.size() < 8 || !(text.at(0).isDigit() || text.at(0) == u'-'))
        return QString();
    const QRegularExpressionMatch match = dateTime.match(text);
    if (!match.hasMatch())
        return QString();
    // capturedStart() is -1 for a group that took no part in the match, which is how the optional
    // halves are told apart.
    const bool hasDate = match.capturedStart(u"year") >= 0;
    const bool hasTime = match.capturedStart(u"hour") >= 0;
    // A date and a time belong together with a "T" between them, and only then.
    if ((!hasDate && !hasTime) || (hasDate && hasTime) != (match.capturedStart(u"t") >= 0))
        return QString();
    // The form is named so that the reader sees that the spelling is right and only the date or
    // time itself is wrong.
    const QString form = hasDate && hasTime ? QStringLiteral("JJJJ-MM-TTThh:mm:ss")
        : hasDate                           ? QStringLiteral("JJJJ-MM-TT")
                                            : QStringLiteral("hh:mm:ss");
    const QString lead = QStringLiteral("die Form %1 stimmt, aber ").arg(form);
    if (hasDate) {
        const qint64 year = match.captured(u"year").toLongLong();
        const int month = match.captured(u"month").toInt();
        const int day = match.captured(u"day").toInt();
        // The month comes first, because it is used right afterwards as an index into the names
        // and the table of days.
        if (month < 1 || month > 12)
            return lead
                + QStringLiteral("einen Monat %1 gibt es nicht (Monate 01 bis 12)").arg(match.captured(u"month"));
        const QString monthName = QString::fromUtf8(MonthNames[month - 1]);
        const int days = DaysInMonth(year, month);
        // "2018-02-30" passes the month test, February 2018 has 28 days, and 30 is above that, so
        // the text says that 30 February 2018 does not exist and how many days the month has.
        if (day < 1 || day > days)
            return lead
                + QStringLiteral("den %1. %2 %3 gibt es nicht (der %2 %3 hat %4 Tage)")
                      .arg(day)
                      .arg(monthName, match.captured(u"year"))
                      .arg(days);
    }
    // Reached only when there is no date or the date exists: of two mistakes in one value the one
    // in the date is reported.
    if (hasTime) {
        const int hour = match.captured(u"hour").toInt();
        const int minute = match.captured(u"minute").toInt();
        const int second = match.captured(u"second").toInt();
        // "25:00:00" fails at the hour. The captured texts are inserted, not the numbers, so that
        // leading zeros stay as they are in the file.
        if (hour > 23 || minute > 59 || second > 59)
            return lead
                + QStringLiteral("die Uhrzeit %1:%2:%3 gibt es nicht (Stunden 00 bis 23, Minuten und Sekunden 00 bis "
                                 "59)")
                      .arg(match.captured(u"hour"), match.captured(u"minute"), match.captured(u"second"));
    }
    // The date and time exist, so the value is wrong for some other reason. The empty result lets
    // the template name the expected type instead.
    return QString();
}

// A date written the German way, "28.02.2018".
QString GermanDateAdvice(const QString &value)
{
    static const QRegularExpression germanDate(QStringLiteral("\\A(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\z"));
    // A cheap test that spares most values the pattern.
    if (!value.contains(u'.'))
        return QString();
    const QRegularExpressionMatch match = germanDate.match(value.trimmed());
    // The middle number has to be a possible month, so "12.31.2018" is not taken for a German
    // date.
    if (!match.hasMatch() || match.captured(2).toInt() < 1 || match.captured(2).toInt() > 12)
        return QString();
    // Day and month are filled up to two digits, so "5.3.2018" is suggested as "2018-03-05".
    return QStringLiteral("Vermutlich ist es ein Datum in deutscher Schreibweise (TT.MM.JJJJ); in XML steht es als "
                          "JJJJ-MM-TT: »%1-%2-%3«.")
        .arg(match.captured(3), match.captured(2).rightJustified(2, u'0'), match.captured(1).rightJustified(2, u'0'));
}

// What to do about a value of a common kind of mistake; empty for others.
QString ValueAdvice(const QString &value, const TSubject *subject, const QRegularExpressionMatch &match)
{
    // The blank value comes first, as neither number nor date can say anything about it. Then the
    // number forms are tried, then the date; only one piece of advice is given.
    if (!BlankWords(value).isEmpty()) {
        const bool attribute = subject && subject->HasAttribute;
        return QStringLiteral("Tragen Sie einen Wert ein, oder lassen Sie %1 weg, wenn es nicht vorgeschrieben ist.")
            .arg(attribute ? QStringLiteral("das Attribut") : QStringLiteral("das Element"));
    }
    // The patterns of the facet rows have no group "type". The captured text is then empty, no
    // whole number type is recognised, and "1.234" gets no advice there.
    const QString number = NumberAdvice(value, match.captured(u"type"));
    if (!number.isEmpty())
        return number;
    return GermanDateAdvice(value);
}

// The entities of HTML that hand-written files bring along, with the
// character each stands for.
QString EntityWords(const QString &name)
{
    struct TEntity
    {
        const char *Name;
        char32_t Code;
        // Empty where the character can be shown itself. Otherwise it holds a description with its
        // article, which is put into the sentence in place of the character.
        const char *Words; // for a character one cannot see
    };
    static const TEntity entities[] = { { "nbsp", 0xA0, "ein geschütztes Leerzeichen" },
        { "shy", 0xAD, "ein weicher Trennstrich" }, { "ensp", 0x2002, "ein Halbgeviert-Leerzeichen" },
        { "emsp", 0x2003, "ein Geviert-Leerzeichen" }, { "thinsp", 0x2009, "ein schmales Leerzeichen" },
        { "auml", 0xE4, "" }, { "ouml", 0xF6, "" }, { "uuml", 0xFC, "" }, { "Auml", 0xC4, "" }, { "Ouml", 0xD6, "" },
        { "Uuml", 0xDC, "" }, { "szlig", 0xDF, "" }, { "euro", 0x20AC, "" }, { "eacute", 0xE9, "" },
        { "egrave", 0xE8, "" }, { "agrave", 0xE0, "" }, { "aacute", 0xE1, "" }, { "ccedil", 0xE7, "" },
        { "copy", 0xA9, "" }, { "reg", 0xAE, "" }, { "trade", 0x2122, "" }, { "deg", 0xB0, "" }, { "micro", 0xB5, "" },
        { "plusmn", 0xB1, "" }, { "times", 0xD7, "" }, { "divide", 0xF7, "" }, { "middot", 0xB7, "" },
        { "sect", 0xA7, "" }, { "para", 0xB6, "" }, { "sup2", 0xB2, "" }, { "sup3", 0xB3, "" }, { "frac12", 0xBD, "" },
        { "frac14", 0xBC, "" }, { "frac34", 0xBE, "" }, { "laquo", 0xAB, "" }, { "raquo", 0xBB, "" },
        { "bdquo", 0x201E, "" }, { "ldquo", 0x201C, "" }, { "rdquo", 0x201D, "" }, { "sbquo", 0x201A, "" },
        { "lsquo", 0x2018, "" }, { "rsquo", 0x2019, "" }, { "ndash", 0x2013, "" }, { "mdash", 0x2014, "" },
        { "hellip", 0x2026, "" }, { "bull", 0x2022, "" }, { "pound", 0xA3, "" }, { "yen", 0xA5, "" },
        { "cent", 0xA2, "" }, { "le", 0x2264, "" }, { "ge", 0x2265, "" }, { "ne", 0x2260, "" }, { "mu", 0x3BC, "" } };
    for (const TEntity &entity : entities) {
        // The comparison respects letter case, which matters here: "auml" and "Auml" stand for
        // different letters.
        if (name != QLatin1String(entity.Name))
            continue;
        // The numeric form works in XML without a declaration: "auml" has the code 0xE4, which is
        // 228, and gives »&#228;«.
        const QString reference = QStringLiteral("»&#%1;«").arg(quint32(entity.Code));
        if (*entity.Words)
            return QStringLiteral("das Zeichen selbst (%1) oder %2").arg(QString::fromUtf8(entity.Words), reference);
        // The code is handed over as one UTF-32 unit, so a code point beyond 16 bits could be
        // added to the table without a change here.
        return QStringLiteral("das Zeichen »%1« selbst oder %2").arg(QString::fromUcs4(&entity.Code, 1), reference);
    }
    // An unknown name gives nothing, and the template goes on to its second alternative, which
    // lists the five entities XML itself knows.
    return QString();
}

QString EnumerationWords(const QString &set)
{
    // The list comes from the message without its braces. "'A', 'B'" becomes "erlaubt sind nur:
    // »A«, »B«", and a single value gets a sentence in the singular.
    QStringList values = QuotedValues(set);
    for (QString &value : values)
        value = Quoted(value);
    if (values.size() == 1)
        return QStringLiteral("erlaubt ist nur ") + values.first();
    return QStringLiteral("erlaubt sind nur: ") + values.join(QStringLiteral(", "));
}

// A key over one field reads "der Wert", or "den Wert" after "verweist auf"; a key over several
// fields reads "die Wertkombination", which is the same in both cases. The number of quoted values
// decides which of them is meant.
QString KeyWords(const QString &keys, bool accusative)
{
    QStringList values = QuotedValues(keys);
    for (QString &value : values)
        value = Quoted(value);
    if (values.size() == 1)
        return (accusative ? QStringLiteral("den Wert ") : QStringLiteral("der Wert ")) + values.first();
    return QStringLiteral("die Wertkombination ") + values.join(QStringLiteral(", "));
}

// The number is compared as text and shown as the validator wrote it. Anything but "1" takes the
// plural, zero included.
QString CountWords(const QString &number, const char *one, const char *many)
{
    return number + u' ' + QString::fromUtf8(number == QStringLiteral("1") ? one : many);
}

// The validator counts characters, but the entries of a list and the bytes
// of binary data; only a value it names tells which it counted.
QString LengthWords(const QString &number, const QRegularExpressionMatch &match)
{
    // Used for the counted length and for the limit alike; both times the unit is found from the
    // counted length, so that one sentence does not mix two units. If the message names no value,
    // "Zeichen" is used.
    if (match.capturedStart(u"value") >= 0) {
        // The unit follows from the value and its counted length.
        const qsizetype length = match.captured(u"actual").toLongLong();
        const QString value = match.captured(u"value");
        const QString collapsed = value.simplified();
        // If the number of code points fits, with the blanks as written or collapsed, characters
        // were counted and no other unit is considered. toUcs4() is used because size() would
        // count a character outside the basic plane twice.
        if (value.toUcs4().size() != length && collapsed.toUcs4().size() != length) {
            // "a b c" with a counted length of 3 has 5 characters but three parts, so the unit is
            // entries.
            if (collapsed.split(u' ', Qt::SkipEmptyParts).size() == length)
                return CountWords(number, "Eintrag", "Einträge");
            QString packed = collapsed;
            packed.remove(u' ');
            // Four Base64 characters hold three bytes, less one for each "=": "TWFu" gives 3 and
            // "TQ==" gives 1. Hexadecimal data has two digits for each byte, so "0A0B" with a
            // length of 2 is recognised by the other half of the test.
            const qsizetype base64Bytes = packed.size() / 4 * 3 - packed.count(u'=');
            if (packed.size() / 2 == length || base64Bytes == length)
                return CountWords(number, "Byte", "Bytes");
        }
    }
    return CountWords(number, "Zeichen", "Zeichen");
}

QString CodePointWords(quint64 code)
{
    // At least four digits, filled with zeros: 1 becomes "U+0001", while a longer number such as
    // 1F600 is shown in full.
    return QStringLiteral("U+%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

// Dispatches on the word behind the colon in a placeholder. Helpers return an empty string for
// "does not apply"; Placeholder turns that into "not present" for the formats it lists, so a new
// format of this kind has to be entered there too.
QString Formatted(
    const QString &text, QStringView format, const TSubject *subject, const QRegularExpressionMatch &match)
{
    if (format.isEmpty())
        return text;
    if (format == u"name")
        return SplitQName(text).Local;
    if (format == u"ns")
        return SplitQName(text).Namespace;
    if (format == u"type")
        return TypeWords(text);
    if (format == u"expected" || format == u"children")
        return ExpectedWords(text);
    // The comparison needs the misplaced element's own name. Without a subject there is nothing to
    // compare, and the alternative falls away.
    if (format == u"namespace")
        return subject ? NamespaceWords(text, *subject) : QString();
    if (format == u"guess")
        return subject ? GuessWords(text, *subject) : QString();
    // Gives the same words as "expected", but nothing when the list holds only wildcards. The
    // template's sentence "eines dieser Elemente" would make no sense for those, and its next
    // alternative uses "expected" without it.
    if (format == u"names") {
        const QList<TExpectedItem> items = ExpectedItems(text);
        const bool named
            = std::any_of(items.cbegin(), items.cend(), [](const TExpectedItem &item) { return !item.Wildcard(); });
        return named ? ExpectedWords(text) : QString();
    }
    if (format == u"single")
        return SingleWords(text);
    if (format == u"attrguess")
        return AttributeGuess(text);
    if (format == u"blank")
        return BlankWords(text);
    if (format == u"impossible")
        return ImpossibleWords(text);
    if (format == u"advice")
        return ValueAdvice(text, subject, match);
    if (format == u"entity")
        return EntityWords(text);
    if (format == u"set")
        return EnumerationWords(text);
    if (format == u"keys")
        return KeyWords(text, false);
    if (format == u"keysacc")
        return KeyWords(text, true);
    if (format == u"length")
        return LengthWords(text, match);
    if (format == u"digits")
        return CountWords(text, "Ziffer", "Ziffern");
    if (format == u"fraction") {
        // "Höchstens 0 Nachkommastellen" would read oddly, so zero gets a sentence of its own.
        if (text == QStringLiteral("0"))
            return QStringLiteral("Nachkommastellen sind nicht erlaubt");
        // Verb and noun both follow the number: "erlaubt ist höchstens 1 Nachkommastelle", but
        // "erlaubt sind höchstens 2 Nachkommastellen".
        return (text == QStringLiteral("1") ? QStringLiteral("erlaubt ist höchstens ")
                                            : QStringLiteral("erlaubt sind höchstens "))
            + CountWords(text, "Nachkommastelle", "Nachkommastellen");
    }
    // One parser message gives the character in hexadecimal and another in decimal; both are
    // brought to the same "U+" form.
    if (format == u"hex")
        return CodePointWords(text.toULongLong(nullptr, 16));
    if (format == u"code")
        return CodePointWords(text.toULongLong());
    // An unknown format word is not reported: the captured text appears unchanged.
    return text;
}

// A placeholder's text, or false when it is not present.
bool Placeholder(
    QStringView name, QStringView format, const QRegularExpressionMatch &match, const TSubject *subject, QString &text)
{
    // The names of the subject are tested before the pattern's groups. The row "undefined-prefix"
    // has groups called "attr" and "elem" of its own; they are reached because its scope is Whole
    // and such messages come without a subject.
    if (subject) {
        const QString element = Quoted(subject->Element.Local);
        if (name == u"elem") {
            text = subject->Element.Local;
            return true;
        }
        if (name == u"elemns") {
            text = subject->Element.Namespace;
            // An element without a namespace counts as not present, so "[ im Namensraum
            // »{elemns}«]" disappears and does not show an empty pair of quotes.
            return !text.isEmpty();
        }
        if (name == u"attr") {
            text = subject->Attribute.Local;
            return subject->HasAttribute;
        }
        if (name == u"attrns") {
            text = subject->Attribute.Namespace;
            return subject->HasAttribute && !text.isEmpty();
        }
        // For a sentence about the value: "im Attribut »a« des Elements »b«", or "im Element »b«"
        // when no attribute is concerned.
        if (name == u"place") {
            text = subject->HasAttribute ? QStringLiteral("im Attribut ") + Quoted(subject->Attribute.Local)
                    + QStringLiteral(" des Elements ") + element
                                         : QStringLiteral("im Element ") + element;
            return true;
        }
        // The same place as a genitive, for "Der Inhalt ..." in messages that do not quote the
        // value.
        if (name == u"of") {
            text = subject->HasAttribute ? QStringLiteral("des Attributs ") + Quoted(subject->Attribute.Local)
                    + QStringLiteral(" im Element ") + element
                                         : QStringLiteral("des Elements ") + element;
            return true;
        }
    }
    // A group counts as present when it took part in the match, even with empty text.
    // "tag-mismatch" uses this: its groups "unparsable" and "same" capture nothing and print
    // nothing, but each selects the alternative that mentions it.
    if (match.capturedStart(name) < 0)
        return false;
    text = Formatted(match.captured(name), format, subject, match);
    // A part that would say nothing ("im Namensraum »«") is left out, and so is
    // a finding's word that does not apply (no likely slip, no advice).
    static const QStringView optional[] = { u"ns", u"namespace", u"guess", u"names", u"single", u"attrguess", u"blank",
        u"impossible", u"advice", u"entity" };
    // Formats that are not in the list stay present when empty: a plain {value} for an empty value
    // is shown as »«.
    return !(text.isEmpty() && std::find(std::begin(optional), std::end(optional), format) != std::end(optional));
}

// The position of `c` in `source` from `from` on, skipping characters after
// a backslash; -1 when there is none.
qsizetype FindUnescaped(QStringView source, QChar c, qsizetype from)
{
    // Used for the brackets and bars of a template. The extra step after a backslash is what lets
    // "\\[CDATA\\[" stand in a template without opening alternatives.
    for (qsizetype i = from; i < source.size(); ++i) {
        if (source.at(i) == u'\\')
            ++i;
        else if (source.at(i) == c)
            return i;
    }
    return -1;
}

// Renders `source` (a template without alternatives) or fails when a
// placeholder is not present.
bool RenderPlain(QStringView source, const QRegularExpressionMatch &match, const TSubject *subject, QString &out)
{
    // `out` may already hold the beginning of the text when this fails. Render therefore gives
    // every alternative an empty string of its own and adopts it only on success.
    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source.at(i);
        // The backslash is dropped and its follower taken literally. A backslash at the very end
        // has no follower and is written as it is.
        if (c == u'\\' && i + 1 < source.size()) {
            out += source.at(i + 1);
            i += 2;
            continue;
        }
        if (c != u'{') {
            out += c;
            ++i;
            continue;
        }
        // Every "{" must have its "}" further on; this is a rule for the templates and is not
        // tested here. A literal brace has to be written with a backslash before it.
        const qsizetype close = source.indexOf(u'}', i);
        const QStringView inside = source.mid(i + 1, close - i - 1);
        const qsizetype colon = inside.indexOf(u':');
        // "{value:blank}" names the group "value" and the format "blank"; "{value}" has an empty
        // format, which means the text as captured.
        const QStringView name = colon < 0 ? inside : inside.left(colon);
        const QStringView format = colon < 0 ? QStringView() : inside.mid(colon + 1);
        QString text;
        if (!Placeholder(name, format, match, subject, text))
            return false;
        out += text;
        i = close + 1;
    }
    return true;
}

QString Render(QStringView source, const QRegularExpressionMatch &match, const TSubject *subject)
{
    // Plain stretches and bracketed alternatives take turns. For an unknown attribute "schemeId"
    // the brackets give the first alternative, "meinten Sie »schemeID«?"; for a name without a
    // likely correction that alternative fails and the general advice is taken.
    QString out;
    qsizetype i = 0;
    while (i < source.size()) {
        const qsizetype open = FindUnescaped(source, u'[', i);
        if (open < 0) {
            RenderPlain(source.mid(i), match, subject, out);
            break;
        }
        RenderPlain(source.mid(i, open - i), match, subject, out);
        // The first unescaped "]" closes the group, so brackets cannot be nested, and each opening
        // one needs its partner.
        const qsizetype close = FindUnescaped(source, u']', open);
        qsizetype start = open + 1;
        while (start <= close) {
            // The search for "|" ends at the closing bracket; bars of a later group would
            // otherwise be taken for this one's.
            qsizetype bar = FindUnescaped(source.left(close), u'|', start);
            if (bar < 0)
                bar = close;
            QString part;
            // The first alternative that can be rendered wins, so the more special ones have to
            // stand in front.
            if (RenderPlain(source.mid(start, bar - start), match, subject, part)) {
                out += part;
                break;
            }
            start = bar + 1;
        }
        // If none could be rendered, the whole group leaves no trace in the sentence.
        i = close + 1;
    }
    return out;
}

TExplanation Explain(QStringView text, bool render)
{
    TSubject subject;
    QStringView body;
    // The body is compared without its subject, so that leads can be matched at its very beginning
    // whatever the element is called.
    const bool hasSubject = SplitSubject(text, subject, body);
    const TScope scope = hasSubject ? TScope::Subject : TScope::Whole;
    const QStringView subjectText = hasSubject ? body : text;
    for (const TShape &shape : Shapes()) {
        // Two plain comparisons rule out nearly all rows before a regular expression is run. This
        // is what keeps the walk through the whole table cheap.
        if (shape.Scope != scope || !subjectText.startsWith(shape.Lead)
            || (!shape.Needle.isEmpty() && !subjectText.contains(shape.Needle)))
            continue;
        const QRegularExpressionMatch match = shape.Pattern.match(subjectText);
        // Lead and needle can fit while the pattern does not, for example with the three rows for
        // atomic, list and union types, so the search goes on with the next row.
        if (!match.hasMatch())
            continue;
        TExplanation explanation;
        explanation.Known = true;
        if (render) {
            explanation.Shape = shape.Id;
            // Without a subject a null pointer is passed, and the placeholders for element and
            // attribute then look for groups of the pattern instead.
            explanation.Text = Render(shape.Template, match, hasSubject ? &subject : nullptr);
        }
        return explanation;
    }
    return {};
}

} // namespace

namespace {

// All shapes of one scope as one pattern that matches where one of them
// would, lead and needle included: whether a message is explained is then
// one run of one compiled pattern, not a walk through the table. It names no
// groups (a list asks this of every finding, and captures cost), but for
// those a shape refers back to.
QString CombinedPattern(TScope scope)
{
    // A name has to begin with a letter or "_" after "(?<", so look-behinds such as "(?<=" are not
    // mistaken for named groups.
    static const QRegularExpression named(QStringLiteral("\\(\\?<([A-Za-z_][A-Za-z0-9_]*)>"));
    static const QRegularExpression backReference(QStringLiteral("\\\\k<([A-Za-z_][A-Za-z0-9_]*)>"));
    QStringList alternatives;
    int index = 0;
    for (const TShapeRow &row : ShapeRows) {
        // Counted before the scope is tested, so the number is the row's place in the whole table.
        // It only has to be unique, as it keeps equal group names of different rows apart.
        ++index;
        if (row.Scope != scope)
            continue;
        const QString pattern = QString::fromUtf8(row.Pattern);
        QString plain;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = named.globalMatch(pattern); it.hasNext();) {
            const QRegularExpressionMatch group = it.next();
            plain += QStringView(pattern).mid(from, group.capturedStart() - from);
            // Only a group that its own pattern refers to has to capture; the others become "(?:".
            // In "tag-mismatch" this keeps "open", while "line" and "close" lose their names. The
            // letter "r" stands in front because a group name may not begin with a digit.
            const bool referred = pattern.contains(QStringLiteral("\\k<%1>").arg(group.captured(1)));
            plain += referred ? QStringLiteral("(?<r%1%2>").arg(index).arg(group.captured(1)) : QStringLiteral("(?:");
            from = group.capturedEnd();
        }
        plain += QStringView(pattern).mid(from);
        // Follows the renaming above: for a row with index 7, "\\k<open>" becomes "\\k<r7open>".
        // The "\\1" in the replacement is the name found, and arg() puts in the index.
        plain.replace(backReference, QStringLiteral("\\k<r%1\\1>").arg(index));
        QString alternative;
        // Look-aheads use up no text, so lead, needle and pattern all start at the same place,
        // just as Explain tests them one after the other. An empty lead or needle adds nothing.
        // Both are escaped, since they are plain text and may hold brackets or question marks.
        if (*row.Lead)
            alternative += QStringLiteral("(?=") + QRegularExpression::escape(QString::fromUtf8(row.Lead)) + u')';
        if (*row.Needle)
            alternative += QStringLiteral("(?=.*?") + QRegularExpression::escape(QString::fromUtf8(row.Needle)) + u')';
        alternatives.append(alternative + QStringLiteral("(?:") + plain + u')');
    }
    // The outer anchors demand that one alternative covers the whole text, as the anchored single
    // patterns do. The order of the alternatives decides nothing here, because only the fact of a
    // match is used.
    return QStringLiteral("\\A(?:") + alternatives.join(u'|') + QStringLiteral(")\\z");
}

// The combined pattern of one scope, compiled once for the 8-bit engine and
// matched on the text's UTF-8 form: no match object, no allocation per text.
class TShapeMatcher
{
public:
    // The options have to agree with those of the single patterns: PCRE2_DOTALL lets "." match
    // line breaks, which values may contain. If compiling fails, FCode stays null and Matches
    // answers no for every text.
    explicit TShapeMatcher(TScope scope)
    {
        const QByteArray pattern = CombinedPattern(scope).toUtf8();
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), PCRE2_SIZE(pattern.size()),
            PCRE2_UTF | PCRE2_DOTALL, &error, &errorOffset, nullptr);
        Q_ASSERT(FCode); // the table's own patterns
        if (FCode)
            pcre2_jit_compile(FCode, PCRE2_JIT_COMPLETE); // without JIT the interpreter serves
    }
    ~TShapeMatcher() { pcre2_code_free(FCode); }
    // The object owns the compiled pattern and frees it in its destructor; a copy would free it a
    // second time.
    TShapeMatcher(const TShapeMatcher &) = delete;
    TShapeMatcher &operator=(const TShapeMatcher &) = delete;

    bool Matches(QStringView text) const
    {
        // The match data is written to during a match and so cannot be shared between threads,
        // while the compiled pattern is only read. Keeping one set per thread lets a matcher be
        // used by several threads at once and reuses the memory from text to text.
        struct TBuffers
        {
            QByteArray Utf8;
            // Room for one pair of offsets is enough, since nobody asks where the groups matched.
            pcre2_match_data *Data = pcre2_match_data_create(1, nullptr);
            ~TBuffers() { pcre2_match_data_free(Data); }
        };
        thread_local TBuffers buffers;
        if (!FCode || !buffers.Data)
            return false;
        QStringEncoder encoder(QStringEncoder::Utf8);
        // requiredSpace() gives an upper bound, so the buffer is usually longer than the text. The
        // size passed to the match is taken from the end pointer that the encoder returns.
        buffers.Utf8.resize(encoder.requiredSpace(text.size()));
        const char *end = encoder.appendToBuffer(buffers.Utf8.data(), text);
        const qsizetype size = end - buffers.Utf8.constData();
        // The result is 0 when a match has more groups than the match data can hold, which can
        // happen with the groups kept for references back. That is a match too, so the test is ">=
        // 0" and not "> 0". No match and errors of the engine are negative.
        return pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(buffers.Utf8.constData()), PCRE2_SIZE(size), 0, 0,
                   buffers.Data, nullptr)
            >= 0;
    }

private:
    pcre2_code *FCode = nullptr;
};

// Whether a shape of `scope` matches all of `text`.
bool MatchesShape(TScope scope, QStringView text)
{
    // Both patterns are compiled at the first call, whichever scope it asks for, and serve all
    // threads from then on.
    static const TShapeMatcher subjectShapes(TScope::Subject);
    static const TShapeMatcher wholeShapes(TScope::Whole);
    return (scope == TScope::Subject ? subjectShapes : wholeShapes).Matches(text);
}

// ExplainText's answer to whether a message is known, without a match of
// its own per shape.
bool Explainable(QStringView message)
{
    // The steps have to follow ExplainText and Explain exactly: trimming, subject, whole text,
    // then the first line. If one side changes alone, a message could be reported as explainable
    // and then get no explanation, or the other way round.
    const QStringView text = message.trimmed();
    const TSubjectBounds bounds = SubjectBounds(text);
    if (bounds.BodyStart >= 0)
        return MatchesShape(TScope::Subject, text.mid(bounds.BodyStart));
    if (MatchesShape(TScope::Whole, text))
        return true;
    // Reached when a text begins like a schema message but its subject is incomplete. Such a text
    // is not tried by its first line either, just as in ExplainText.
    if (text.startsWith(u"Element '"))
        return false;
    // The first line, as ExplainText takes it; it begins as the text does, so without a subject.
    const qsizetype lineEnd = text.indexOf(u'\n');
    return lineEnd >= 0 && MatchesShape(TScope::Whole, text.left(lineEnd).trimmed());
}

// The whole text is tried first and the first line only afterwards. The parser's "expected '>'",
// followed by the document's line and a caret, matches no row as a whole, but its first line alone
// fits "expected-closing-bracket".
TExplanation ExplainText(const QString &message, bool render)
{
    // The views refer to `message`, which outlives them here; the results are strings of their
    // own.
    const QStringView text = QStringView(message).trimmed();
    const TExplanation explanation = Explain(text, render);
    if (explanation.Known || text.startsWith(u"Element '"))
        return explanation;
    // The parser follows its message with the document's line and a caret;
    // a schema message's value may span lines and is never cut short.
    const qsizetype lineEnd = text.indexOf(u'\n');
    // The line is trimmed again, because a blank or carriage return before the line feed would
    // keep the anchored patterns from matching.
    return lineEnd < 0 ? explanation : Explain(text.left(lineEnd).trimmed(), render);
}

} // namespace

TExplanation ExplainMessage(const QString &message)
{
    return ExplainText(message, true);
}

bool IsExplainable(const QString &message)
{
    return Explainable(message);
}

QString ExplainValidatorMessage(const TValidatorMessage &message)
{
    // A batch repeats the same few messages thousands of times: each text is
    // explained once per thread (up to a bound, then the memory starts again).
    constexpr qsizetype remembered = 4096;
    // One table per thread needs no lock, at the price that each thread works out a text for
    // itself once. The key is the message text as bytes, so a hit needs no decoding at all.
    thread_local QHash<QByteArray, QString> explained;
    const QByteArray text = MessageText(message);
    const auto found = explained.constFind(text);
    // An empty explanation is remembered as well. A message that no row knows is therefore not
    // taken through the whole table again each time it appears.
    if (found != explained.cend())
        return found.value();
    // At 4096 texts the next new one empties the table completely. That needs no record of which
    // entries were used last, and the frequent messages soon come back in.
    if (explained.size() >= remembered)
        explained.clear();
    QString explanation = ExplainMessage(DecodeOutsideText(text)).Text;
    explained.insert(text, explanation);
    return explanation;
}

QStringList ExplanationShapes()
{
    // The ids are returned in the order of the table, each one once, even if several rows should
    // share an id because one kind of finding has several wordings.
    QStringList ids;
    for (const TShape &shape : Shapes()) {
        if (!ids.contains(shape.Id))
            ids.append(shape.Id);
    }
    return ids;
}
