// Writes the test packages with the npm writers (see make-packages.sh): each one's default layout
// (schema 11, collection.anki2, no meta member), with what the importer must handle in it.
//   capitals.apkg  anki-apkg-export 4.0.3: one deck, basic notes, HTML, a comma, an image, a
//                  sound (a book named after the file), and a character Shift_JIS does not
//                  hold (that card is left out of a book in code page 932)
//   words.apkg     genanki-js 2.0.0: two decks under one, a note with a reversed card, cloze
//                  notes with a hint, a number used twice, and an extra field
import { register, createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

register('./esm-hook.mjs', import.meta.url);
const out = process.argv[2];
const require = createRequire(import.meta.url);

// anki-apkg-export
{
  const AnkiExport = require('anki-apkg-export').default;
  const apkg = new AnkiExport('Capitals');
  apkg.addMedia('tokyo.png', Buffer.from('89504e470d0a1a0a', 'hex'));
  apkg.addCard('<b>France</b>', 'Paris');
  apkg.addCard('Japan', '東京<img src="tokyo.png" />');
  apkg.addCard('Spain, <i>capital</i>', 'Madrid [sound:madrid.mp3]');
  apkg.addCard('Peru', 'Lima<br>Rímac valley');
  fs.writeFileSync(path.join(out, 'capitals.apkg'), await apkg.save());
}

// genanki-js
{
  const { Model, ClozeModel, Deck, Package } = await import('genanki-js');
  const JSZip = require(require.resolve('jszip', { paths: [require.resolve('genanki-js')] }));
  const initSqlJs = require(require.resolve('sql.js', { paths: [require.resolve('genanki-js')] }));
  const SQL = await initSqlJs();
  const reversed = new Model({
    name: 'Basic (and reversed card)', id: '1543634829843',
    flds: [{ name: 'Front' }, { name: 'Back' }],
    req: [[0, 'all', [0]], [1, 'all', [1]]],
    tmpls: [
      { name: 'Card 1', qfmt: '{{Front}}', afmt: '{{FrontSide}}\n\n<hr id=answer>\n\n{{Back}}' },
      { name: 'Card 2', qfmt: '{{Back}}', afmt: '{{FrontSide}}\n\n<hr id=answer>\n\n{{Front}}' },
    ],
  });
  const cloze = new ClozeModel({
    name: 'Cloze', id: '1543634829844',
    flds: [{ name: 'Text' }, { name: 'Extra' }],
    tmpl: { qfmt: '{{cloze:Text}}', afmt: '{{cloze:Text}}<br>{{Extra}}' },
  });
  const verbs = new Deck(1700000000001, 'Words::Verbs');
  verbs.addNote(reversed.note(['taberu', '食べる']));
  verbs.addNote(reversed.note(['nomu', '飲む&nbsp;(のむ)']));
  const sentences = new Deck(1700000000002, 'Words::Sentences');
  sentences.addNote(cloze.note(['{{c1::猫}}が{{c2::魚::food}}を食べる', 'neko']));
  sentences.addNote(cloze.note(['{{c1::Tokyo}} and {{c1::Kyoto}}', '']));
  const pkg = new Package();
  const db = new SQL.Database();
  db.run((await import('genanki-js')).APKG_SCHEMA);
  pkg.addDeck(verbs);
  pkg.addDeck(sentences);
  pkg.write(db);
  // What Package.writeToFile does, to a file instead of a browser download.
  const zip = new JSZip();
  zip.file('collection.anki2', Buffer.from(db.export()));
  zip.file('media', JSON.stringify({}));
  fs.writeFileSync(path.join(out, 'words.apkg'),
                   await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
}
