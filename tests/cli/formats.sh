#!/usr/bin/env bash
# The checker's output read back by the readers its users feed it to: json and
# jsonl with jq, junit with an XML reader and the JUnit report schema, SARIF
# with its JSON schema and a published SARIF object model; and the recipe for
# many files over parallel checkers (README: "Viele Dateien, viele Rechner"),
# whose joined output must hold the same results as one run.
#   formats.sh CHECKER SOURCE_DIR WORK_DIR
set -euo pipefail
cli=$1
src=$2
work=$3
samples=$src/dist/samples
schemas=$src/tests/data/formats

for tool in jq parallel go xmlstarlet /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "formats: $tool is missing (scripts/test.sh installs it)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import jsonschema' || { echo "formats: python3-jsonschema is missing" >&2; exit 1; }

fail() {
  echo "formats: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/files" "$work/tmp"
export TMPDIR=$work/tmp
cd "$work/files"
cp "$samples"/*.xml .
# A name that is not UTF-8, one with a line break, a rejected file and a missing one.
cp "$samples/Laborbefund_fehlerhaft.xml" $'\xc4rger.xml'
cp "$samples/Probenbegleitschein_gueltig.xml" $'zwei\nzeilen.xml'
printf '<?xml version="1.0" encoding="ISO-8859-1"?>\n<a/>\n' >abgelehnt.xml
run() {
  local status=0
  "$cli" "$@" >"$work/out" 2>"$work/err" || status=$?
  [[ -z $(ls -A "$work/tmp") ]] || fail "left in the temporary directory: $(ls -A "$work/tmp")"
  return $status
}
expect_status() {
  local expected=$1
  shift
  local status=0
  run "$@" || status=$?
  [[ $status == "$expected" ]] || fail "$* ended with $status, expected $expected: $(cat "$work/err")"
}

echo "== json (jq)"
expect_status 1 --format json . fehlt.xml
jq -e '.files | length == 10' "$work/out" >/dev/null || fail "json: not 10 files"
jq -e '[.files[] | select(.path == "./\\xC4rger.xml")][0].status == "findings"' "$work/out" >/dev/null ||
  fail "json: the Latin-1 name is not there as ./\\xC4rger.xml with its findings"
jq -e '[.files[] | select(.path == "./zwei\nzeilen.xml")][0].status == "conforming"' "$work/out" >/dev/null ||
  fail "json: the name with a line break"
jq -e '[.files[] | select(.path == "fehlt.xml")][0].status == "unreadable"' "$work/out" >/dev/null || fail "json: missing file"
jq -e '[.files[].findings[] | select(.erklaerung == null)] | length == 0' "$work/out" >/dev/null ||
  fail "json: a sample finding without its explanation"
findings=$(jq '[.files[].findings | length] | add' "$work/out")
cp "$work/out" "$work/all.json"

echo "== gnu: columns in characters, or in bytes as vim counts them"
expect_status 1 --format gnu Laborbefund_fehlerhaft.xml
grep -q '^Laborbefund_fehlerhaft.xml:28:94: Fehler: ' "$work/out" || fail "gnu: character column"
expect_status 1 --format gnu --spalten=bytes Laborbefund_fehlerhaft.xml
# Line 28 holds a four-byte and a three-byte character before the place.
grep -q '^Laborbefund_fehlerhaft.xml:28:99: Fehler: ' "$work/out" || fail "gnu: byte column"

echo "== jsonl (jq): one object per file and line, the summary on standard error"
expect_status 1 --format jsonl . fehlt.xml
[[ $(wc -l <"$work/out") == 10 ]] || fail "jsonl: not 10 lines"
jq -e -c . "$work/out" >/dev/null || fail "jsonl: a line is no JSON"
grep -q '^Geprüft: 10 Dateien' "$work/err" || fail "jsonl: no summary on standard error"
diff <(jq -c '{path, status, findings}' "$work/out") <(jq -c '.files[] | {path, status, findings}' "$work/all.json") ||
  fail "jsonl and json differ"
# Two runs joined are one list.
expect_status 1 --format jsonl Laborbefund_fehlerhaft.xml
cp "$work/out" "$work/first.jsonl"
expect_status 0 --format jsonl Ringversuch_gueltig.xml
[[ $(cat "$work/first.jsonl" "$work/out" | jq -s length) == 2 ]] || fail "jsonl: joined runs"

echo "== junit (JUnit report schema, XML reader)"
expect_status 1 --format junit . fehlt.xml
xmlstarlet val -e --xsd "$schemas/junit-10.xsd" "$work/out" >/dev/null || fail "junit: not valid against junit-10.xsd"
/usr/bin/python3 - "$work/out" <<'PY' || fail "junit: content"
import re, sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
cases = {case.get("name"): case for case in root.iter("testcase")}
assert len(cases) == 10, cases.keys()
# Names as the text format shows them: invalid bytes and control characters escaped, not dropped.
assert "./\\xC4rger.xml" in cases and "./zwei\\nzeilen.xml" in cases, cases.keys()
failure = cases["./Laborbefund_fehlerhaft.xml"].find("failure")
lines = [l for l in failure.text.splitlines() if re.match(r"^\./Laborbefund_fehlerhaft\.xml:\d+:\d+: ", l)]
assert len(lines) == 8, failure.text
assert "./Laborbefund_fehlerhaft.xml:66:15: Element 'Ergebnis': No match found" in failure.text
assert cases["fehlt.xml"].find("error") is not None
PY

echo "== sarif (schema, published object model)"
expect_status 1 --format sarif . fehlt.xml
/usr/bin/python3 - "$schemas/sarif-schema-2.1.0.json" "$work/out" <<'PY' || fail "sarif: not valid against the SARIF 2.1.0 schema"
import json, sys, jsonschema
jsonschema.Draft4Validator(json.load(open(sys.argv[1]))).validate(json.load(open(sys.argv[2])))
PY
export GOPATH=/usr/share/gocode GO111MODULE=off GOFLAGS= GOCACHE=$work/gocache
(cd "$src/tests/cli/sarifreader" && go build -o "$work/sarifreader" .)
"$work/sarifreader" <"$work/out" >"$work/read" || fail "sarif: the object model does not read it"
grep -qx 'columnKind:unicodeCodePoints' "$work/read" || fail "sarif: column kind"
grep -qx './%C4rger.xml:4:41:error:facet-pattern' "$work/read" || fail "sarif: the Latin-1 name's uri or its finding"
grep -qx './zwei%0Azeilen.xml:0:0:error:.*' "$work/read" && fail "sarif: a conforming file has a result"
grep -qx './abgelehnt.xml:0:0:error:lab-file-rejected' "$work/read" || fail "sarif: the rejected file"
grep -qx 'notification:fehlt.xml:error' "$work/read" || fail "sarif: the file not checked is no notification"
[[ $(grep -c ':error:' "$work/read") == $((findings + 1)) ]] || fail "sarif: $(grep -c ':error:' "$work/read") results, json had $findings findings"

echo "== schemas chosen by the root element: junit and sarif with the other schemas and a root no schema declares"
# An installation of its own, with a set whose two schemas declare one root element.
mkdir -p "$work/inst" "$work/root"
cp -a "$(dirname "$cli")/." "$work/inst/"
for child in A B; do
  mkdir -p "$work/inst/XSD/Satz/$child"
  printf '<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:element name="Document"><xs:complexType>'\
'<xs:sequence><xs:element name="%s"/></xs:sequence></xs:complexType></xs:element></xs:schema>\n' "$child" \
    >"$work/inst/XSD/Satz/$child/dokument.xsd"
done
cd "$work/root"
printf '<?xml version="1.0" encoding="utf-8"?>\n<Document><B/></Document>\n' >zweites.xml
printf '<?xml version="1.0" encoding="utf-8"?>\n<Document><C/></Document>\n' >keines.xml
printf '<?xml version="1.0" encoding="utf-8"?>\n<Document xmlns="urn:fremd"><B/></Document>\n' >fremd.xml
checker=$cli
cli=$work/inst/dududozid-check
expect_status 1 --format junit zweites.xml keines.xml fremd.xml
xmlstarlet val -e --xsd "$schemas/junit-10.xsd" "$work/out" >/dev/null || fail "junit by root: not valid against junit-10.xsd"
/usr/bin/python3 - "$work/out" <<'PY' || fail "junit by root: content"
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
assert root.find("testsuite").get("name") == "Wurzelelement", root.find("testsuite").get("name")
cases = {case.get("name"): case for case in root.iter("testcase")}
assert cases["zweites.xml"].find("failure") is None
assert "Satz/B/dokument.xsd" in cases["zweites.xml"].find("system-out").text
assert "passt auch zu: " in cases["zweites.xml"].find("system-out").text
assert cases["keines.xml"].find("failure").get("type") == "findings"
assert cases["fremd.xml"].find("failure").get("type") == "noschema"
PY
expect_status 1 --format sarif zweites.xml keines.xml fremd.xml
/usr/bin/python3 - "$schemas/sarif-schema-2.1.0.json" "$work/out" <<'PY' || fail "sarif by root: not valid against the SARIF 2.1.0 schema"
import json, sys, jsonschema
jsonschema.Draft4Validator(json.load(open(sys.argv[1]))).validate(json.load(open(sys.argv[2])))
PY
"$work/sarifreader" <"$work/out" >"$work/read" || fail "sarif by root: the object model does not read it"
grep -qx 'notification:zweites.xml:note' "$work/read" || fail "sarif by root: no note on the other schema"
grep -qx 'fremd.xml:0:0:error:root-element-without-schema' "$work/read" || fail "sarif by root: the root no schema declares"
cli=$checker

echo "== many files over parallel checkers"
mkdir "$work/many"
for i in $(seq 1 60); do
  for f in "$samples"/*.xml; do cp "$f" "$work/many/$i-$(basename "$f")"; done
done
(cd "$work/many" && ls) >"$work/list"
cd "$work/many"
status=0
"$cli" --files-from - --format jsonl <"$work/list" >"$work/one.jsonl" 2>/dev/null || status=$?
[[ $status == 1 ]] || fail "one run ended with $status"
status=0
parallel --pipe -N 50 -j 3 "$cli" --files-from - --format jsonl <"$work/list" >"$work/joined.jsonl" 2>/dev/null ||
  status=$?
# parallel's status: how many checkers found faults (every part holds faulty samples).
[[ $status -ge 1 ]] || fail "parallel run ended with $status"
[[ -z $(ls -A "$work/tmp") ]] || fail "left in the temporary directory after parallel: $(ls -A "$work/tmp")"
[[ $(wc -l <"$work/one.jsonl") == 360 ]] || fail "one run: not 360 files"
diff <(jq -c '{path, status, findings, warnings}' "$work/one.jsonl" | sort) \
  <(jq -c '{path, status, findings, warnings}' "$work/joined.jsonl" | sort) >/dev/null ||
  fail "the joined output of the parallel checkers differs from one run"
cd /
rm -rf "$work"
echo "formats: all read back"
