#!/usr/bin/env python3
"""Writes the help lines of the guided INI editors into resources/messages.tsv.

Each known entry gets as many line strings as its digit in the line-count string says:
"Syntaxe :~", "<key>=<value>~", "~", "Fonction :~" and the explanation cut into the lines
left (a line without "~" runs on into the next); the last line ends with "@@". Rows already
in the table are kept as they stand. Run from the repository root."""
import sys

WIN = {
    "Beep": ("<yes|no>", "Active ou coupe le signal sonore que Windows émet lorsque l'utilisateur fait une fausse manoeuvre."),
    "BorderWidth": ("<Nombre de 1 à 49>", "Cette entrée fixe la largeur des bordures des fenêtres que l'on peut redimensionner, en pixels, la valeur par défaut étant 3."),
    "Device": ("<Imprimante>,<Pilote>,<Port>", ""),
    "DeviceNotSelectedTimeout": ("<Nombre de secondes>", "Temps pendant lequel Windows attend qu'une imprimante soit mise en ligne avant d'abandonner l'impression."),
    "Documents": ("<Extensions séparées par des espaces>", ""),
    "DoubleClickSpeed": ("<Valeur en millisecondes>", "Cette entrée définit le délai maximal entre deux clics pour qu'ils forment un double clic."),
    "KeyboardSpeed": ("<Valeur de 0 à 31>", "Cette entrée définit la vitesse de répétition d'une touche maintenue enfoncée ; plus la valeur est grande, plus la répétition est rapide."),
    "Load": ("<Programmes séparés par des espaces>", "Liste des programmes ou documents que Windows charge sous forme d'icône à son démarrage ; un document doit avoir une extension associée à un programme dans la rubrique [Extensions]."),
    "MouseSpeed": ("<0, 1 ou 2>", ""),
    "MouseThreshold1": ("<Nombre de pixels>", ""),
    "MouseThreshold2": ("<Nombre de pixels>", ""),
    "NetWarn": ("<0 ou 1>", ""),
    "NullPort": ("<Nom du port fictif>", ""),
    "Programs": ("<Extensions séparées par des espaces>", "Liste des extensions des fichiers que Windows considère comme des programmes : un double clic sur un tel fichier dans le Gestionnaire le lance directement au lieu de l'ouvrir."),
    "Run": ("<Programmes séparés par des espaces>", "Liste des programmes ou documents que Windows lance dans une fenêtre normale à son démarrage ; un document doit avoir une extension associée à un programme dans la rubrique [Extensions]."),
    "Spooler": ("<yes|no>", "Active ou désactive le Gestionnaire d'impression qui reçoit les travaux."),
    "TransmissionRetryTimeout": ("<Nombre de secondes>", "Temps pendant lequel le Gestionnaire d'impression tente de transmettre des caractères à l'imprimante avant d'afficher un message d'erreur."),
    "GridGranularity": ("<Nombre de 0 à 49>", "Cette entrée définit la grille invisible sur laquelle les fenêtres sont alignées ; chaque unité vaut huit pixels et la valeur 0 supprime la grille."),
    "IconSpacing": ("<Nombre de pixels>", "Cette entrée définit l'espace horizontal entre les icônes du bureau et du Gestionnaire de programmes lorsqu'elles sont réorganisées ; la valeur par défaut est 77."),
    "Pattern": ("<b1 b2 b3 b4 b5 b6 b7 b8>", "Cette entrée définit le motif du fond de l'écran par huit octets, un par ligne de la cellule de huit pixels sur huit."),
    "TileWallpaper": ("<0 ou 1>", "Cette entrée indique si l'image de fond est répétée en mosaïque sur tout l'écran (1) ou centrée (0)."),
    "Wallpaper": ("<Fichier BMP>", "Cette entrée désigne le fichier d'image (format BMP) placé au fond de l'écran."),
    "WallpaperOriginX": ("<Nombre de pixels>", ""),
    "WallpaperOriginY": ("<Nombre de pixels>", ""),
    "sCountry": ("<Nom du pays>", ""),
    "iCountry": ("<Code du pays>", "Cette entrée donne le code international du pays, qui est en général son indicatif téléphonique (33 pour la France)."),
    "iDate": ("<0, 1 ou 2>", "Cette entrée définit l'ordre des éléments de la date courte : 0 pour mois-jour-année, 1 pour jour-mois-année et 2 pour année-mois-jour ; elle n'est plus utilisée lorsque sShortDate est présente."),
    "iTime": ("<0 ou 1>", "Cette entrée choisit le format horaire : 0 pour 12 heures avec les suffixes du matin et du soir, 1 pour 24 heures."),
    "iTLZero": ("<0 ou 1>", "Cette entrée indique si les heures inférieures à dix sont précédées d'un zéro (1) ou non (0), par exemple 09:05 plutôt que 9:05."),
    "iCurrency": ("<0, 1, 2 ou 3>", "Cette entrée place le symbole monétaire : 0 avant le montant, 1 après, 2 avant avec un espace, 3 après avec un espace."),
    "iCurrDigits": ("<Nombre de décimales>", "Nombre de chiffres après la virgule des montants monétaires."),
    "iNegCurr": ("<Valeur de 0 à 10>", "Cette entrée choisit la présentation des montants négatifs : signe moins, parenthèses, et place du symbole monétaire."),
    "iLzero": ("<0 ou 1>", "Cette entrée indique si les nombres décimaux inférieurs à un sont écrits avec un zéro devant la virgule (1, par exemple 0,5) ou sans (0)."),
    "iDigits": ("<Nombre de décimales>", "Nombre de chiffres après la virgule des nombres décimaux."),
    "Measure": ("<0 ou 1>", "Cette entrée choisit le système de mesure : 0 pour le système métrique, 1 pour le système anglo-saxon (pouces)."),
    "s1159": ("<Texte>", "Texte placé après les heures du matin lorsque le format de 12 heures est choisi."),
    "s2359": ("<Texte>", "Texte placé après les heures de l'après-midi lorsque le format de 12 heures est choisi."),
    "sCurrency": ("<Symbole>", "Symbole monétaire, par exemple F."),
    "sThousand": ("<Caractère>", "Caractère qui sépare les milliers dans les nombres, par exemple un espace ou un point."),
    "sDecimal": ("<Caractère>", "Caractère qui sépare la partie entière de la partie décimale des nombres, une virgule en France."),
    "sDate": ("<Caractère>", "Caractère séparant jour, mois et année."),
    "sTime": ("<Caractère>", "Caractère qui sépare les heures, les minutes et les secondes, par exemple les deux points."),
    "sList": ("<Caractère>", "Caractère qui sépare les éléments d'une liste, un point-virgule en France."),
    "sShortDate": ("<Modèle>", "Modèle de la date courte, par exemple dd/MM/yy : d pour le jour, M pour le mois, y pour l'année."),
    "sLongDate": ("<Modèle>", "Modèle de la date longue, par exemple dddd d MMMM yyyy pour le nom du jour, le jour, le mois en toutes lettres et l'année."),
}
SYS = {
    "286grabber": ("<Gestionnaire d'écran en mode standard>", ""),
    "shell": ("<Programme>", "Cette entrée désigne le programme que Windows lance comme interface principale à son démarrage, en général progman.exe ; quitter ce programme termine la session Windows."),
    "network.drv": ("<Pilote de réseau>", "Cette entrée désigne le pilote du réseau local utilisé par Windows ; elle reste vide lorsque l'ordinateur n'est relié à aucun réseau."),
    "language.dll": ("<Bibliothèque de langue>", "Cette entrée désigne la bibliothèque qui fournit les règles propres à la langue (tri, majuscules) ; vide pour l'anglais."),
    "fixedfon.fon": ("<Fichier de fonte>", "Fichier de la fonte système à pas fixe utilisée par les anciennes applications."),
    "comm.drv": ("<Pilote de communication>", "Pilote des ports série et parallèles, en général comm.drv."),
    "sound.drv": ("<Pilote de son>", "Pilote du haut-parleur ou de la carte son, en général sound.drv."),
    "oemfonts.fon": ("<Fichier de fonte>", "Fichier de la fonte OEM, celle du jeu de caractères DOS."),
    "fonts.fon": ("<Fichier de fonte>", "Fichier de la fonte système proportionnelle de Windows."),
    "mouse.drv": ("<Pilote de souris>", "Pilote de la souris installée."),
    "keyboard.drv": ("<Pilote de clavier>", "Pilote du clavier installé."),
    "display.drv": ("<Pilote d'écran>", "Pilote de la carte d'écran."),
    "system.drv": ("<Pilote système>", "Cette entrée désigne le pilote du matériel propre à l'ordinateur (horloge, interruptions), en général system.drv pour les compatibles PC."),
    "subtype": ("<Numéro>", "Sous-type du clavier installé, utilisé par certains claviers particuliers."),
    "type": ("<Numéro de 1 à 6>", "Type du clavier installé : 4 pour un clavier étendu de 101 ou 102 touches."),
    "oemansi.bin": ("<Fichier de table>", "Fichier de la table de conversion entre les caractères OEM et ANSI."),
    "keyboard.dll": ("<Bibliothèque de clavier>", "Bibliothèque de la disposition du clavier national, par exemple kbdfr.dll."),
    "AllVMsExclusive": ("<yes|no>", "Cette entrée force toutes les applications DOS à tourner en plein écran et en mode exclusif."),
    "CGANoSnow": ("<yes|no>", "Cette entrée évite la neige qui apparaît à l'écran de certaines cartes CGA d'IBM lors du défilement."),
    "device": ("<Pilote de périphérique virtuel>", "Cette entrée charge un pilote de périphérique virtuel du mode étendu."),
    "WindowsKBRequired": ("<Nombre de kilo-octets>", "Mémoire que Windows garde pour lui en mode étendu."),
    "windowmemsize": ("<Nombre de kilo-octets>", "Cette entrée limite la mémoire conventionnelle que Windows peut utiliser pour ses propres besoins en mode étendu ; la valeur -1 lui laisse toute la mémoire et une valeur plus faible en laisse davantage aux applications DOS."),
    "local": ("<Nom de périphérique>", "Périphérique qui reste propre à chaque machine virtuelle DOS."),
    "MaxPagingSize": ("<Nombre de kilo-octets>", "Taille maximale du fichier d'échange temporaire."),
    "PagingDrive": ("<Lettre de lecteur>", "Cette entrée désigne le lecteur sur lequel Windows crée son fichier d'échange temporaire en mode étendu ; par défaut, c'est le lecteur de Windows."),
}

def split_words(text, n):
    words = text.split(" ")
    if n == 1:
        return [text]
    out, per, i = [], len(text) / n, 0
    for k in range(n - 1):
        piece = []
        while i < len(words) - (n - 1 - k) and (not piece or len(" ".join(piece)) < per):
            piece.append(words[i]); i += 1
        out.append(" ".join(piece) + " ")
    out.append(" ".join(words[i:]))
    return out

def lines_for(key, count, table):
    syntax, function = table[key]
    head = "%s=%s" % (key, syntax)
    if count == 2:
        return ["Syntaxe :~", head + "@@"]
    body = split_words(function, count - 4)
    if len(body) != count - 4 or any(not s.strip() for s in body):
        sys.exit("cannot cut the help of %s into %d lines" % (key, count - 4))
    return ["Syntaxe :~", head + "~", "~", "Fonction :~"] + body[:-1] + [body[-1] + "@@"]

def main():
    path = "src/resources/messages.tsv"
    rows = {}
    order = []
    for line in open(path, encoding="utf-8").read().split("\n"):
        if not line:
            continue
        n, t = line.split("\t", 1)
        rows[int(n)] = t
        order.append(int(n))
    for counts_id, keys_id, help_id, table in ((2800, 2880, 2958, WIN), (3280, 3308, 3334, SYS)):
        counts = rows[counts_id]
        at = help_id
        for i, d in enumerate(counts):
            key = rows[keys_id + i]
            d = int(d)
            if all(at + k in rows for k in range(d)):
                at += d
                continue
            for k, s in enumerate(lines_for(key, d, table)):
                rows[at + k] = s
            at += d
    with open(path, "w", encoding="utf-8") as f:
        for n in sorted(rows):
            f.write("%d\t%s\n" % (n, rows[n]))

main()
