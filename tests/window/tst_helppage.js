// The help page's example paths: the package's folder as the page is written,
// the folder the page lies in once its script has run in a browser.
//   node tst_helppage.js PAGE
// The page's own script runs against a document that holds the page's
// path elements; the page's text is then read back with their new contents.
'use strict';
const fs = require('fs');
const vm = require('vm');

const page = fs.readFileSync(process.argv[2], 'utf8');
const packageFolder = '/opt/kelb-xml-dududozid';
const pathElement = /<span class="ordner">([^<]*)<\/span>/g;
let failures = 0;

function check(condition, what) {
  if (!condition) {
    console.error('FAIL: ' + what);
    ++failures;
  }
}

// The page's text as a reader sees it, with the path elements as given.
function text(contents) {
  let i = 0;
  return page
    .replace(/<script>[\s\S]*?<\/script>/g, '')
    .replace(pathElement, () => contents[i++])
    .replace(/<[^>]*>/g, '')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&amp;/g, '&');
}

function examples(folder) {
  return [
    'Validiere gegen XSD: ' + folder + '/XSD/Laborbefund.xsd',
    'bei dieser\n  Installation ' + folder + '/XSD.',
    'neben\n  dem Programm (' + folder + '/ZIDEZEROrezavere.CONF)',
  ];
}

const scripts = [...page.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
check(scripts.length === 1, 'one script in the page, found ' + scripts.length);
const defaults = [...page.matchAll(pathElement)].map((m) => m[1]);
check(defaults.length === examples('').length, 'path elements: ' + defaults.length);
check(defaults.every((d) => d === packageFolder), 'the page names the package folder: ' + defaults.join(', '));
check(!page.includes('/opt/dududozid'), 'no path of another installation');
for (const example of examples(packageFolder))
  check(text(defaults).includes(example), 'as written: ' + JSON.stringify(example));

const cases = [
  // [name, address of the page, folder the examples name]
  ['package', 'file:///opt/kelb-xml-dududozid/TOOLS/ZIDEZEROrezavere.html', packageFolder],
  ['copy', 'file:///home/anna/dududozid/TOOLS/ZIDEZEROrezavere.html', '/home/anna/dududozid'],
  ['copy, space and umlaut', 'file:///home/anna/Pr%C3%BCfung%20Labor/TOOLS/ZIDEZEROrezavere.html',
    '/home/anna/Prüfung Labor'],
  ['copy, name not UTF-8', 'file:///media/%C4rger/TOOLS/ZIDEZEROrezavere.html', '/media/%C4rger'],
  ['build folder', 'file:///work/build/dududozid/TOOLS/ZIDEZEROrezavere.html', '/work/build/dududozid'],
  ['not in a TOOLS folder', 'file:///tmp/ZIDEZEROrezavere.html', packageFolder],
  ['TOOLS at the root', 'file:///TOOLS/ZIDEZEROrezavere.html', packageFolder],
  ['from a web server', 'https://example.org/hilfe/TOOLS/ZIDEZEROrezavere.html', packageFolder],
];
for (const [name, address, folder] of cases) {
  const url = new URL(address);
  const elements = defaults.map((d) => ({ textContent: d }));
  const document = {
    querySelectorAll(selector) {
      if (selector !== '.ordner')
        throw new Error('unexpected selector ' + selector);
      return elements;
    },
  };
  try {
    vm.runInNewContext(scripts[0], { location: { protocol: url.protocol, pathname: url.pathname }, document });
  } catch (e) {
    check(false, name + ': the script failed: ' + e);
    continue;
  }
  const shown = text(elements.map((e) => e.textContent));
  for (const example of examples(folder))
    check(shown.includes(example), name + ': ' + JSON.stringify(example));
}

if (failures > 0) {
  console.error(failures + ' failed');
  process.exit(1);
}
console.log('help page: ' + (cases.length + 1) + ' places checked');
