"""Makes a small international address book, the same one every time: names in
many scripts and with accents, numbers written the way each country's address
books write them, long names and long companies.

    python3 intl_book.py              # one line a contact: kldevice's arguments
    python3 intl_book.py --count 60   # more of them

book() gives the contacts as dicts of kldevice's field names (fileas, first,
last, company, mobile, work, home) and the locale each was made in; commands() gives each as the arguments of
"kldevice contact add".
"""

import random
import sys

# Each locale: given names, family names, companies, how its numbers are
# written ("#" a digit, "@" a digit but 0) and whether a name is filed family
# name first without a comma, as East Asian names are.
LOCALES = {
    "en_GB": {
        "first": ["Oliver", "Amelia", "Harry", "Isla", "Siobhán", "Eóin"],
        "last": ["Whitfield", "O'Brien", "Ashworth", "Pemberton-Hughes", "Llewellyn"],
        "company": ["Sheffield Forge Ltd", "Thames Valley Lettings", "Northern Rail Consultancy plc"],
        "numbers": ["+44(0)1@@ #######", "+44 (0)20 7946 ####", "07700 900###", "+44 1632 960###"],
    },
    "de_DE": {
        "first": ["Jürgen", "Käthe", "Björn", "Günther", "Lütfiye", "Ömer"],
        "last": ["Übel", "Müller", "Größe", "Weißkopf", "Schröder", "Bäcker"],
        "company": ["Bäckerei Größe GmbH", "Müller & Söhne KG", "Südwest Verkehrsbetriebe AG"],
        "numbers": ["+49 (0) 7272 ######", "+49 (0)30 ########", "0049-89-#######", "+49 151 ########"],
    },
    "fr_FR": {
        "first": ["Élodie", "François", "Anaïs", "Jérôme", "Cécile", "Gaëlle"],
        "last": ["Lefèvre", "Dupré", "Bénard", "Thérèse", "Garçon", "Rivière"],
        "company": ["Crêperie Côté Mer", "Société Générale d'Éclairage", "Pâtisserie Dupré & Fils"],
        "numbers": ["+33 (0)1 ## ## ## ##", "01.##.##.##.##", "+33 6 ## ## ## ##"],
    },
    "es_ES": {
        "first": ["Íñigo", "Begoña", "Ramón", "Lucía", "Álvaro", "Nuño"],
        "last": ["Ñúñez", "Muñoz", "Peñalosa", "Ibáñez", "Gómez", "Castaño"],
        "company": ["Construcciones Peñalosa S.A.", "Almacenes Ibáñez", "Óptica Muñoz"],
        "numbers": ["+34 9## ### ###", "+34 6##-###-###", "(+34) 91 ### ## ##"],
    },
    "ru_RU": {
        "first": ["Дмитрий", "Ольга", "Сергей", "Наталья", "Юрий", "Ёлка"],
        "last": ["Смирнов", "Кузнецова", "Иванов", "Щербакова", "Жуков"],
        "company": ["ООО «Северный Ветер»", "Уральские Самоцветы", "Торговый Дом Иванов"],
        "numbers": ["+7 (7@@) ###-####", "8 (495) ###-##-##", "+7 9## ###-##-##"],
    },
    "el_GR": {
        "first": ["Γιώργος", "Ελένη", "Δημήτρης", "Αικατερίνη", "Νίκος"],
        "last": ["Παπαδόπουλος", "Οικονόμου", "Αλεξίου", "Σταυροπούλου"],
        "company": ["Ελληνικά Πετρέλαια", "Ταβέρνα Ο Μύλος"],
        "numbers": ["+30 21# ### ####", "+30 69# ### ####"],
    },
    "he_IL": {
        "first": ["נועה", "דוד", "מיכל", "יוסף"],
        "last": ["כהן", "לוי", "מזרחי", "פרץ"],
        "company": ["תעשיות הנגב בע\"מ", "מאפיית השוק"],
        "numbers": ["+972-3-###-####", "+972 5#-###-####"],
    },
    "ar_EG": {
        "first": ["محمد", "فاطمة", "أحمد", "مريم"],
        "last": ["حسن", "عبد الله", "المصري", "السيد"],
        "company": ["شركة النيل للتجارة", "مكتبة القاهرة"],
        "numbers": ["+20 2 #### ####", "+20 1## ### ####"],
    },
    "hi_IN": {
        "first": ["अनीता", "राजेश", "प्रिया", "सुरेश", "दीपिका"],
        "last": ["शर्मा", "वर्मा", "गुप्ता", "श्रीवास्तव"],
        "company": ["भारत इलेक्ट्रॉनिक्स", "शर्मा ट्रेडर्स"],
        "numbers": ["+91 9#### #####", "+91-11-####-####", "0##-########"],
    },
    "zh_CN": {
        "first": ["秀英", "伟", "芳", "建国", "静怡"],
        "last": ["王", "李", "张", "刘", "陈"],
        "company": ["北京华信科技有限公司", "上海东方贸易公司"],
        "numbers": ["+86 10 #### ####", "+86 13# #### ####", "(010) ########"],
        "family_first": True,
    },
    "ja_JP": {
        "first": ["さくら", "健太", "陽菜", "翔太", "美咲"],
        "last": ["佐藤", "鈴木", "高橋", "田中", "渡辺"],
        "company": ["株式会社サクラ電機", "東京トレーディング"],
        "numbers": ["+81 3-####-####", "090-####-####", "+81 (0)6 #### ####"],
        "family_first": True,
    },
    "ko_KR": {
        "first": ["민준", "서연", "지훈", "하은", "도윤"],
        "last": ["김", "이", "박", "최", "정"],
        "company": ["한빛전자 주식회사", "서울무역"],
        "numbers": ["+82 2-###-####", "+82 10-####-####", "010-####-####"],
        "family_first": True,
    },
    "tr_TR": {
        "first": ["Çağla", "Şükrü", "Gülşen", "İsmail", "Ömür"],
        "last": ["Yılmaz", "Öztürk", "Çelik", "Şahin", "Doğan"],
        "company": ["Öztürk İnşaat A.Ş.", "Boğaziçi Tekstil"],
        "numbers": ["+90(###)###-####x####", "+90 (212) ### ## ##", "0(5##) ### ## ##"],
    },
    "pl_PL": {
        "first": ["Łukasz", "Małgorzata", "Paweł", "Żaneta", "Grzegorz"],
        "last": ["Wiśniewski", "Łęcka", "Żółkiewski", "Szczęsna"],
        "company": ["Przedsiębiorstwo Źródło Sp. z o.o."],
        "numbers": ["+48 ## ### ## ##", "+48 5##-###-###"],
    },
}

# Names and companies that no row is wide enough for.
LONG = [
    {"first": "Maximilian-Alexander", "last": "Wolfeschlegelsteinhausenbergerdorff",
     "company": "Internationale Gesellschaft für Informations- und Kommunikationstechnik mbH",
     "numbers": ["+49 (0) 7272 602882"]},
    {"first": "Venkatanarasimharajuvaripeta", "last": "Srinivasaraghavan",
     "company": "Consolidated Amalgamated Transcontinental Holdings Incorporated",
     "numbers": ["+44(0)114 4960583"]},
    {"first": "Константин Константинович", "last": "Преображенский-Воскресенский",
     "company": "Научно-исследовательский институт радиоэлектроники",
     "numbers": ["+7 (718) 382-5747"]},
    {"first": "Ayşegül", "last": "Karamanlıoğulları",
     "company": "Büyükşehir Belediyesi Ulaşım Hizmetleri Genel Müdürlüğü",
     "numbers": ["+90(129)172-6956x5241"]},
]

FIELDS = ("fileas", "first", "last", "company", "mobile", "work", "home")


def _number(rng, pattern):
    out = []
    for c in pattern:
        if c == "#":
            out.append(str(rng.randrange(10)))
        elif c == "@":
            out.append(str(rng.randrange(1, 10)))
        else:
            out.append(c)
    return "".join(out)


def _filed(first, last, family_first):
    return last + first if family_first else "%s, %s" % (last, first)


def book(count=40, seed=20261213):
    """The contacts, round by round over the locales, then the long ones;
    every name and every primary number differs from the others'."""
    rng = random.Random(seed)
    contacts, names, numbers = [], set(), set()
    locales = sorted(LOCALES)

    def add(contact, primary):
        if contact["fileas"] in names or contact[primary] in numbers:
            return False
        names.add(contact["fileas"])
        numbers.add(contact[primary])
        contacts.append(contact)
        return True

    for entry in LONG:
        add({"fileas": _filed(entry["first"], entry["last"], False), "first": entry["first"], "last": entry["last"],
             "company": entry["company"], "mobile": entry["numbers"][0]}, "mobile")
    tries = 0
    while len(contacts) < count + len(LONG) and tries < 100 * count:
        name = locales[tries % len(locales)]
        locale = LOCALES[name]
        tries += 1
        first, last = rng.choice(locale["first"]), rng.choice(locale["last"])
        contact = {"locale": name, "fileas": _filed(first, last, locale.get("family_first", False)),
                   "first": first, "last": last}
        if rng.random() < 0.5:
            contact["company"] = rng.choice(locale["company"])
        # Most have a mobile; some only a work or a home number.
        primary = rng.choice(["mobile", "mobile", "mobile", "work", "home"])
        contact[primary] = _number(rng, rng.choice(locale["numbers"]))
        if primary == "mobile" and rng.random() < 0.4:
            contact["work"] = _number(rng, rng.choice(locale["numbers"]))
        add(contact, primary)
    return contacts


def primary_number(contact):
    """The number a list row shows: mobile, else work, else home."""
    for field in ("mobile", "work", "home"):
        if contact.get(field):
            return contact[field]
    return ""


def command(contact):
    """The arguments of "kldevice contact add" for one contact."""
    args = ["contact", "add"]
    for field in FIELDS:
        if contact.get(field):
            args += ["--" + field, contact[field]]
    return args


def commands(count=40, seed=20261213):
    return [command(c) for c in book(count, seed)]


def main(argv):
    import shlex
    count = 40
    if argv[1:2] == ["--count"] and len(argv) > 2:
        count = int(argv[2])
    for args in commands(count):
        print(" ".join(shlex.quote(a) for a in args))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
