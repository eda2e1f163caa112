# Les tas de malloc (glibc) d'un programme en marche, fil par fil : pour
# chaque fil, son tas (thread_arena) ; pour chaque tas, la mémoire qu'il tient
# du système (system_mem) et ce qui y est libre (morceaux libres des cases et
# sommet). À charger dans gdb attaché au processus, avec les symboles de
# débogage de la glibc (paquet libc6-dbg) :
#   gdb -q -batch -p PID -x outils/arenes-malloc.py
# Le processus est arrêté le temps du relevé (une à deux secondes).
import gdb


def taille(chunk):
    return int(chunk['mchunk_size']) & ~0x7


def libre_dans(arene):
    # Cases ordinaires (bins) et sommet ; les fastbins et les caches par fil
    # (tcache) sont comptés à part par glibc : ordre de grandeur seulement.
    libre = taille(arene['top'])
    bins = arene['bins']
    for i in range(1, 127):
        tete = bins[2 * i - 2].address.cast(gdb.lookup_type('char').pointer()) - 16
        tete = tete.cast(gdb.lookup_type('struct malloc_chunk').pointer())
        c = tete['fd']
        n = 0
        while int(c) != int(tete) and n < 100000:
            libre += taille(c)
            c = c['fd']
            n += 1
    return libre


fils = []
for fil in gdb.selected_inferior().threads():
    fil.switch()
    try:
        adresse = int(gdb.parse_and_eval("thread_arena"))
    except gdb.error:
        adresse = 0
    fils.append((fil.ptid[1], fil.name or "?", adresse))

type_arene = gdb.lookup_type('struct malloc_state').pointer()
debut = int(gdb.parse_and_eval("&main_arena"))
arene = debut
while True:
    a = gdb.Value(arene).cast(type_arene).dereference()
    noms = sorted({nom for (_, nom, adr) in fils if adr == arene})
    nombre = sum(1 for (_, _, adr) in fils if adr == arene)
    try:
        libre = libre_dans(a) // 1024
    except gdb.error:
        libre = -1
    print("tas %s%s : %d Kio tenus (au plus %d), %d Kio libres ; %d fil(s) %s" % (
        hex(arene), " (principal)" if arene == debut else "", int(a['system_mem']) // 1024,
        int(a['max_system_mem']) // 1024, libre, nombre, ",".join(noms)))
    arene = int(a['next'])
    if arene == debut:
        break
gdb.execute("detach")
