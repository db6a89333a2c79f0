#!/usr/bin/env python3
"""Writes the language tables assets/lang/<language>.json from the tables below and from the files of
scripts/lang/, so that every language has exactly the same indices. Add a row to add a text; keep the
order (labels refer to rows by number). Run: python3 scripts/lang_table.py

Each subsystem keeps its texts in a file of its own, scripts/lang/<subsystem>.py, placed at a fixed
first index so that subsystems never take each other's numbers:

    WORDS_AT = 200           # first interface text index of this file
    WORDS = [("key", "Russian", "English", "German"), ...]
    BLOCKS_AT = 100          # first block name index of this file
    BLOCKS = [...]

Indices handed out (interface texts / block names): the core tables below 0.. / 0..;
blocks and mechanisms 200.. / 100..; combat 300.. / 200..; workshop 400.. / -; look and feel 500.. / -;
editing tools 600.. / -; water 700.. / 300..; creatures 800.. / 400..; editor 900.. / -;
front end and sound 1000.. / -. Unused indices between ranges are empty texts.
"""
import glob
import importlib.util
import json
import os

LANGS = ["Russian", "English", "German"]  # the second table is the default language

# (key, Russian, English, German); the key is only a reminder, the index is what labels use.
WORDS = [
    ("creations", "Творения", "Creations", "Kreationen"),
    ("new_creation", "Новое творение", "New creation", "Neue Kreation"),
    ("settings", "Настройки", "Settings", "Einstellungen"),
    ("music", "Музыка", "Music", "Musik"),
    ("autosave", "Автосохранение", "Autosave", "Automatisch speichern"),
    ("fps", "Счётчик кадров", "Frame counter", "Bildzähler"),
    ("night", "Ночь", "Night", "Nacht"),
    ("close", "Закрыть", "Close", "Schließen"),
    ("language", "Язык", "Language", "Sprache"),
    ("cubes", "Блоки", "Blocks", "Blöcke"),
    ("mechs", "Механизмы", "Mechanisms", "Mechanik"),
    ("wheels", "Колёса", "Wheels", "Räder"),
    ("fly", "Полёт", "Flying", "Fliegen"),
    ("water", "Вода", "Water", "Wasser"),
    ("weapons", "Оружие", "Weapons", "Waffen"),
    ("lights", "Свет", "Lights", "Lichter"),
    ("back", "Назад", "Back", "Zurück"),
    ("paint", "Покраска", "Paint", "Malen"),
    ("delete", "Удаление", "Delete", "Löschen"),
    ("focus", "Фокус", "Focus", "Fokus"),
    ("save", "Сохранить", "Save", "Speichern"),
    ("load", "Загрузить", "Load", "Laden"),
    ("play", "Играть", "Play", "Spielen"),
    ("exit", "Выход", "Exit", "Beenden"),
    ("create", "Создать", "Create", "Erstellen"),
    ("cancel", "Отмена", "Cancel", "Abbrechen"),
    ("ok", "ОК", "OK", "OK"),
    ("static", "Статичное", "Static", "Statisch"),
    ("rate_q", "Нравится игра? Оцените её!", "Enjoying the game? Rate it!", "Gefällt dir das Spiel? Bewerte es!"),
    ("rate", "Оценить", "Rate", "Bewerten"),
    ("later", "Позже", "Later", "Später"),
    ("guide", "Обучение", "Guide", "Anleitung"),
    ("share", "Поделиться", "Share", "Teilen"),
    ("write_us", "Написать нам", "Write to us", "Schreib uns"),
    ("more", "Ещё", "More", "Mehr"),
    ("delete_all", "Удалить всё", "Delete all", "Alles löschen"),
    ("delete_all_q", "Удалить все блоки?", "Delete every block?", "Alle Blöcke löschen?"),
    ("remove_creation_q", "Удалить это творение?", "Remove this creation?", "Diese Kreation entfernen?"),
    ("edit", "Редактировать", "Edit", "Bearbeiten"),
    ("used_colors", "Использованные цвета", "Used colours", "Benutzte Farben"),
    ("brightness", "Яркость", "Brightness", "Helligkeit"),
    ("save_name", "Название", "Name", "Name"),
    ("already_exists", "Такое имя уже есть. Заменить?", "This name exists. Replace it?", "Der Name existiert. Ersetzen?"),
    ("no_saves", "Нет сохранений", "No saves yet", "Noch nichts gespeichert"),
    ("save_world", "Сохранить мир", "Save world", "Welt speichern"),
    ("load_world", "Загрузить мир", "Load world", "Welt laden"),
    ("rotate", "Повернуть", "Rotate", "Drehen"),
    ("link_copied", "Ссылка скопирована", "Link copied", "Link kopiert"),
    ("yes", "Да", "Yes", "Ja"),
    ("no", "Нет", "No", "Nein"),
    ("up", "Выше", "Up", "Hoch"),
    ("down", "Ниже", "Down", "Runter"),
    ("tap_ground", "Нажмите на землю, где встанет творение", "Tap the ground where the creation goes",
     "Tippe auf den Boden, wo die Kreation stehen soll"),
    ("tap_focus", "Нажмите на точку, вокруг которой вращать камеру", "Tap the point to look around",
     "Tippe auf den Punkt, um den sich die Kamera dreht"),
    ("tap_delete", "Отметьте блоки, которые нужно удалить", "Tap the blocks to delete",
     "Tippe die Blöcke an, die weg sollen"),
    ("tap_paint", "Нажимайте на блоки, чтобы покрасить их", "Tap blocks to paint them",
     "Tippe Blöcke an, um sie zu bemalen"),
    ("reset", "Сбросить", "Reset", "Zurücksetzen"),
    ("palette", "Палитра", "Palette", "Palette"),
    ("delete_marked", "Удалить отмеченные", "Delete marked", "Markierte löschen"),
    ("categories", "Категории", "Categories", "Kategorien"),
    ("saved_constructions", "Сохранённые постройки", "Saved constructions", "Gespeicherte Bauten"),
    ("saved_worlds", "Сохранённые миры", "Saved worlds", "Gespeicherte Welten"),
    ("choose_language", "Выберите язык", "Choose a language", "Sprache wählen"),
    ("tap_anchor", "Нажмите на точку крепления, чтобы поставить блок", "Tap an anchor to place a block",
     "Tippe auf einen Ankerpunkt, um einen Block zu setzen"),
    ("policy_text", "Игра хранит ваши постройки и настройки на этом устройстве. Прочитайте политику конфиденциальности и примите её, чтобы продолжить.",
     "The game keeps your constructions and settings on this device. Read the privacy policy and accept it to go on.",
     "Das Spiel speichert deine Bauten und Einstellungen auf diesem Gerät. Lies die Datenschutzerklärung und stimme zu, um weiterzumachen."),
    ("accept", "Принять", "Accept", "Zustimmen"),
    ("privacy", "Политика конфиденциальности", "Privacy policy", "Datenschutzerklärung"),
    ("data_protection", "Защита данных", "Data protection", "Datenschutz"),
    ("video_guide", "Видеоурок", "Video guide", "Video-Anleitung"),
    ("controls", "Управление", "Controls", "Steuerung"),
    ("push_button", "Кнопка", "Button", "Taste"),
    ("switch", "Переключатель", "Switch", "Schalter"),
    ("slider", "Ползунок", "Slider", "Regler"),
    ("vertical_slider", "Вертикальный ползунок", "Vertical slider", "Senkrechter Regler"),
    ("next", "Далее", "Next", "Weiter"),
    ("tap_control_place", "Нажмите туда, где будет элемент управления", "Tap where the control goes",
     "Tippe dorthin, wo das Bedienelement hin soll"),
    ("press_key", "Нажмите клавишу для этого управления (Esc — отмена)", "Press the key for this control (Esc cancels)",
     "Drücke die Taste für diese Steuerung (Esc bricht ab)"),
    ("tap_driven", "Нажмите на блоки, которыми оно управляет", "Tap the blocks it drives",
     "Tippe die Blöcke an, die es bewegt"),
    ("tap_direction", "Нажмите на блок, чтобы развернуть его стрелку (колёсам слева и справа обычно нужны разные)",
     "Tap a block to turn its arrow round (wheels on the left and right usually need opposite arrows)",
     "Tippe einen Block an, um seinen Pfeil umzukehren (Räder links und rechts brauchen meist entgegengesetzte)"),
    ("tap_remove_control", "Нажмите на управление, чтобы удалить его", "Tap a control to remove it",
     "Tippe ein Bedienelement an, um es zu entfernen"),
    ("tap_edit_control", "Нажмите на управление, чтобы изменить его", "Tap a control to change it",
     "Tippe ein Bedienelement an, um es zu ändern"),
    ("place", "Место", "Place", "Platz"),
    ("blocks_driven", "Блоки", "Blocks it drives", "Bewegte Blöcke"),
    ("directions", "Направления", "Directions", "Richtungen"),
]

# Display names of the blocks, indexed by obj_info.name_index.
BLOCKS = [
    ("root_cube", "Ядро", "Core", "Kern"),
    ("cube", "Куб", "Cube", "Würfel"),
    ("half", "Полублок", "Half block", "Halber Block"),
    ("plate", "Пластина", "Plate", "Platte"),
    ("wedge", "Клин", "Wedge", "Keil"),
    ("corner", "Угловой клин", "Corner wedge", "Eckkeil"),
    ("beam", "Балка", "Beam", "Balken"),
    ("cylinder", "Цилиндр", "Cylinder", "Zylinder"),
    ("sphere", "Шар", "Ball", "Kugel"),
    ("cube_metal", "Металлический куб", "Metal cube", "Metallwürfel"),
    ("plate_metal", "Металлическая пластина", "Metal plate", "Metallplatte"),
    ("beam_metal", "Металлическая балка", "Metal beam", "Metallbalken"),
    ("wedge_metal", "Металлический клин", "Metal wedge", "Metallkeil"),
    ("rounded", "Скруглённый блок", "Rounded block", "Abgerundeter Block"),
    ("gold_cube", "Золотой куб", "Golden cube", "Goldwürfel"),
    ("hinge", "Шарнир", "Hinge", "Scharnier"),
    ("slider", "Ползун", "Slider", "Schieber"),
    ("spring", "Пружина", "Spring", "Feder"),
    ("ball_joint", "Шаровой шарнир", "Ball joint", "Kugelgelenk"),
    ("wheel", "Колесо", "Wheel", "Rad"),
]

HELPS = [
    ("tap_anchor", "Нажмите на точку крепления, чтобы поставить блок",
     "Tap an anchor to place a block", "Tippe auf einen Ankerpunkt, um einen Block zu setzen"),
]


def _place(table, at, rows, where):
    for n, row in enumerate(rows):
        i = at + n
        while len(table) <= i:
            table.append(None)
        if table[i] is not None:
            raise SystemExit(f"{where}: index {i} ({row[0]}) is already {table[i][0]}")
        table[i] = row


def gather():
    """The interface texts and block names of every file, each at its index (None where unused)."""
    words, blocks = [], []
    _place(words, 0, WORDS, "lang_table.py")
    _place(blocks, 0, BLOCKS, "lang_table.py")
    for path in sorted(glob.glob(os.path.join(os.path.dirname(__file__), "lang", "*.py"))):
        spec = importlib.util.spec_from_file_location(os.path.basename(path)[:-3], path)
        mod = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(mod)
        if getattr(mod, "WORDS", None):
            _place(words, mod.WORDS_AT, mod.WORDS, path)
        if getattr(mod, "BLOCKS", None):
            _place(blocks, mod.BLOCKS_AT, mod.BLOCKS, path)
    return words, blocks


def main():
    words, blocks = gather()
    out = os.path.join(os.path.dirname(__file__), "..", "assets", "lang")
    os.makedirs(out, exist_ok=True)
    for i, lang in enumerate(LANGS):
        table = {
            "lang": lang,
            "worlds": [row[1 + i] if row else "" for row in words],
            "blocks_names": [row[1 + i] if row else "" for row in blocks],
            "helps": [row[1 + i] for row in HELPS],
        }
        with open(os.path.join(out, f"{i}_{lang.lower()}.json"), "w", encoding="utf-8") as f:
            json.dump(table, f, ensure_ascii=False, indent=1)
    ids = os.path.join(out, "README.md")
    with open(ids, "w", encoding="utf-8") as f:
        f.write("# Language tables\n\nWritten by `scripts/lang_table.py`; edit the script, not the tables.\n"
                "Interface text indices (`get_my_text.my_id`):\n\n")
        for n, row in enumerate(words):
            if row:
                f.write(f"- {n}: {row[0]} ({row[2]})\n")
        f.write("\nBlock name indices (`obj_info.name_index`):\n\n")
        for n, row in enumerate(blocks):
            if row:
                f.write(f"- {n}: {row[0]} ({row[2]})\n")


if __name__ == "__main__":
    main()
