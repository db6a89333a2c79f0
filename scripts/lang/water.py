"""Names of the water blocks (hulls, the bow, the float, the propeller, the water jet), at their own
indices. See scripts/lang_table.py."""
WORDS_AT = 700
WORDS = []
BLOCKS_AT = 300
BLOCKS = [
    ("hull", "Корпус", "Hull", "Rumpf"),
    ("hull_wedge", "Нос корпуса", "Bow", "Bug"),
    ("float", "Поплавок", "Float", "Schwimmer"),
    ("water_propeller", "Гребной винт", "Water propeller", "Schiffsschraube"),
    ("water_jet", "Водомёт", "Water jet", "Wasserstrahlantrieb"),
]
