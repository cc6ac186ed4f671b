/*
 * Keeps the French and English wording in one constant table and turns a key into finished text in
 * the current language. set_lang stores a language code behind a lock; each lookup reads that
 * code, picks the language's block, copies the text out and, when values come with it, replaces
 * the {name} placeholders. There is no fallback from one language to the other: an unknown code or
 * key throws. detect_lang only proposes a code from the system's locale, so a caller still has to
 * hand the result to set_lang, and until some call does so the texts are English.
 */
#include "texts.h"

#include <mutex>
#include <stdexcept>

#include "platform/locale_name.h"

namespace tolvane {

// Language code, then key, then text. t looks in the current language only and throws on a missing
// key, so a new key goes into both blocks at once. The names between braces have to match what the
// callers pass; a language may reorder them or leave one out. Blanks count too: " and " between
// two formats brings its own spaces, and the unit lists are split at blanks, smallest unit first.
// A key written twice in a block raises no error, and only one of its texts is kept.
const TextTable TR = {
    {"fr",
     {
         {"title", "Tolvane"},
         {"src_frame", "Dossier source"},
         {"src_dnd", "  (glisser-déposer un dossier ici)"},
         {"dst_frame", "Dossier destination (vide = sous-dossier 'resized')"},
         {"browse", "Parcourir..."},
         {"resize_frame", "Redimensionnement"},
         {"percent", "Pourcentage :"},
         {"max_dims", "Dimensions max :"},
         {"ratio_kept", "px (ratio conservé)"},
         {"exact_dims", "Dimensions exactes (sans déformation, fond ajouté) :"},
         {"px", "px"},
         {"presets", "Préréglages :"},
         {"add_preset", "+ Ajouter..."},
         {"delete_preset", "- Supprimer"},
         {"no_resize", "Aucun (conversion seule)"},
         {"format_frame", "Format de sortie"},
         {"keep_format", "Conserver le format"},
         {"quality", "Qualité (JPG/WebP) :"},
         {"bg_label", "Fond si transparence aplatie (JPG) :"},
         {"pick_color", "Choisir couleur..."},
         {"white", "Blanc"},
         {"black", "Noir"},
         {"naming_frame", "Nommage"},
         {"suffix", "Suffixe fichier (ex: _web) :"},
         {"overwrite", "Écraser les fichiers existants dans la destination"},
         {"more_options", "Plus d'options"},
         {"no_enlarge", "Ne jamais agrandir les images"},
         {"keep_dates", "Conserver les dates des fichiers sources"},
         {"recursive", "Inclure chaque sous-dossier"},
         {"metadata", "Métadonnées :"},
         {"metadata_strip", "Profil de couleur seul"},
         {"metadata_keep", "Toutes"},
         {"metadata_keep_no_location", "Toutes sauf le lieu"},
         {"max_size", "Taille maximale à ne pas dépasser :"},
         {"max_size_kb", "Ko"},
         {"max_size_mb", "Mo"},
         {"acc_max_size", "Taille maximale des fichiers"},
         {"acc_max_size_unit", "Unité de la taille maximale"},
         {"max_size_ignored", "La taille maximale ne s'applique pas au {formats}."},
         {"max_size_ignored_comma", ", au "},
         {"max_size_ignored_and", " et au "},
         {"max_size_unreachable", "impossible d'atteindre {limit} : {size} en qualité {quality}"},
         {"never_larger", "Jamais plus lourd que l'original"},
         {"tip_never_larger",
          "Une image écrite plus lourde que sa source, de même format et de même taille, est "
          "remplacée par une copie de la source"},
         {"done_larger", "{n} plus lourde(s) que l'original, laissée(s) telle(s) quelle(s)."},
         {"dpi", "Résolution"},
         {"dpi_unit", "ppp"},
         {"acc_dpi", "Résolution en points par pouce"},
         {"tip_dpi",
          "Résolution écrite dans chaque image JPEG, PNG, TIFF ou WebP, de 1 à 10000 ppp ; vide, "
          "aucune n'est choisie"},
         {"preview_numbers_dpi", "{width} × {height} px, {dpi} ppp, {size} (source : {source})"},
         {"run", "LANCER LE TRAITEMENT"},
         {"ready", "Prêt."},
         {"start_folder_unusable",
          "Impossible d'ouvrir le dossier donné, {name} : son nom n'est pas un texte valide sur "
          "ce système."},
         {"dnd_hint",
          "  (glisser-déposer indisponible : cette plateforme n'offre pas le dépôt de "
          "fichiers)"},
         {"dlg_src", "Dossier source"},
         {"dlg_dst", "Dossier destination"},
         {"dlg_color", "Couleur de fond"},
         {"err", "Erreur"},
         {"err_src", "Sélectionnez un dossier source valide."},
         {"info", "Info"},
         {"no_images", "Aucune image trouvée dans le dossier source."},
         {"done", "Terminé"},
         {"stopped_title", "Arrêté"},
         {"acc_progress", "Progression"},
         {"done_time", "Durée : {time}"},
         {"done_bytes", "Taille écrite : {size}"},
         {"stopped_written", "Écrit(s) avant l'arrêt : {ok} fichier(s), {size}"},
         {"done_status", "Terminé : {ok} traitée(s), {sk} ignorée(s)."},
         {"done_failed", "{n} échec(s)."},
         {"done_msg", "{ok} image(s) traitée(s)."},
         {"done_skip", "{sk} ignorée(s) (déjà existantes, option écraser désactivée)."},
         {"dest", "Destination : {dst}"},
         {"errors", "Erreurs :"},
         // The failures of a file, one text per kind of the core's (core/failure.h).
         {"failure_message", "{e}"},
         {"failure_unknown", "échec d'origine inconnue"},
         {"failure_not_an_image", "ce n'est pas une image {formats} ou {last}"},
         {"failure_empty_file", "fichier vide"},
         {"failure_not_a_regular_file", "ce n'est pas un fichier ordinaire"},
         {"failure_cannot_open", "ouverture impossible : {e}"},
         {"failure_cannot_read", "lecture impossible : {e}"},
         {"failure_pixel_limit_megapixels",
          "image de {width}×{height} pixels ; la limite est de {limit} mégapixels"},
         {"failure_pixel_limit",
          "image de {width}×{height} pixels ; la limite est de {limit} pixels"},
         {"failure_image_too_large", "image trop grande : {width}×{height} pixels"},
         {"failure_over_memory_budget",
          "il faudrait environ {needed} de mémoire ; la limite est de {limit}"},
         {"failure_unsupported_channels", "nombre de canaux non pris en charge ({channels})"},
         {"failure_truncated_bmp",
          "BMP tronqué : l'en-tête annonce {declared} octets, le fichier en contient {size}"},
         {"failure_unsupported_bmp_header",
          "BMP non pris en charge : un en-tête d'informations de {size} octets"},
         {"failure_unsupported_bmp_pixels",
          "BMP non pris en charge : {bits} bits par pixel avec la compression {compression}"},
         {"failure_no_memory_to_read", "mémoire insuffisante pour lire le fichier"},
         {"failure_cannot_decode", "décodage impossible : {e}"},
         {"failure_cannot_resize", "redimensionnement impossible : {e}"},
         {"failure_cannot_encode", "encodage impossible : {e}"},
         {"failure_too_large_for_format",
          "impossible d'écrire un fichier {format} de plus de {limit} pixels de large ou de haut : "
          "cette image fait {width}×{height}"},
         {"failure_output_does_not_open",
          "le fichier écrit ne s'ouvre pas comme une image, il n'a pas été gardé : {e}"},
         {"failure_output_opens_at_other_size",
          "le fichier écrit s'ouvre en {opened_width}×{opened_height} pixels au lieu de "
          "{width}×{height}, il n'a pas été gardé"},
         {"failure_damaged_image", "données d'image endommagées ou illisibles"},
         {"failure_cut_short",
          "décodage impossible : le fichier s'arrête avant la fin de ses données {format}"},
         {"failure_would_replace_source",
          "sa sortie remplacerait {other}, un autre fichier source de ce traitement"},
         {"failure_same_output",
          "sa sortie {output} est aussi celle de {source} dans ce traitement"},
         {"failure_unusable_suffix",
          "le suffixe « {text} » ne peut contenir ni « / » ni « \\ », ni être « . » ou « .. »"},
         {"failure_unreadable_folder", "dossier illisible : {e}"},
         {"failure_cannot_create_folder", "impossible de créer le dossier {folder} : {e}"},
         {"failure_cannot_create_file", "impossible de créer un fichier dans {folder} : {e}"},
         {"failure_cannot_write_file", "impossible d'écrire {path} : {e}"},
         {"failure_cannot_write", "écriture impossible : {e}"},
         {"failure_cannot_set_dates", "impossible de fixer les dates de {path} : {e}"},
         {"failure_no_output_extension",
          "impossible de choisir un format de sortie : le nom n'a pas d'extension"},
         {"failure_no_output_format",
          "impossible de choisir un format de sortie pour l'extension « {extension} »"},
         {"failure_cannot_read_metadata", "lecture des métadonnées impossible : {e}"},
         {"failure_cannot_write_metadata", "écriture des métadonnées impossible : {e}"},
         {"failure_cannot_remove_exif", "impossible de retirer le bloc EXIF de l'encodeur : {e}"},
         {"failure_cannot_start_library", "impossible de démarrer la bibliothèque d'images : {e}"},
         {"failure_stopped", "arrêté"},
         {"new_preset_title", "Nouveau préréglage"},
         {"new_preset_prompt", "Nom du préréglage :"},
         {"confirm", "Confirmer"},
         {"preset_replace", "Le préréglage « {name} » existe déjà. Le remplacer ?"},
         {"preset_select_first", "Sélectionnez d'abord un préréglage à supprimer."},
         {"preset_delete_confirm", "Supprimer le préréglage « {name} » ?"},
         {"preset_save_error", "Impossible d'enregistrer les préréglages :\n{e}"},
         {"presets_kept",
          "Le fichier des préréglages était illisible : les préréglages intégrés l'ont "
          "remplacé. Avant d'écrire le nouveau fichier, l'ancien est conservé sous :\n{path}"},
         {"err_dst", "Impossible de créer le dossier de destination :\n{e}"},
         {"suffix_unusable",
          "Un suffixe ne peut contenir ni « / » ni « \\ », ni être « . » ou « .. »."},
         {"max_size_unusable",
          "Pas une taille : un nombre supérieur à 0, comme 300 ou 1,5, en {kb} ou en {mb}, "
          "jusqu'à {largest}."},
         {"max_size_refused", "La taille maximale « {text} » ne peut pas servir.\n{why}"},
         {"open_folder", "Ouvrir le dossier"},
         {"copy_errors", "Copier les erreurs"},
         {"language", "Langue"},
         {"tip_lang", "Langue de la fenêtre"},
         {"tip_src",
          "Le dossier dont les images sont converties : tapez-le, collez-le, parcourez ou "
          "déposez un dossier sur la fenêtre"},
         {"tip_dst",
          "Où écrire les images converties ; vide : le sous-dossier « resized » du dossier "
          "source"},
         {"tip_browse_src", "Choisir le dossier source"},
         {"tip_browse_dst", "Choisir le dossier de destination"},
         {"tip_percent", "Mettre chaque image à ce pourcentage de sa taille"},
         {"tip_fit",
          "Réduire chaque image pour qu'elle tienne dans cette largeur et cette hauteur, "
          "proportions gardées"},
         {"tip_pad",
          "Donner à chaque image exactement cette taille : elle est centrée, sans déformation, "
          "sur la couleur de fond"},
         {"fill", "Remplir (recadrer)"},
         {"tip_fill",
          "Donner à chaque image exactement cette taille : elle la couvre, sans déformation, et "
          "ce qui dépasse est coupé"},
         {"anchor", "Partie gardée :"},
         {"tip_anchor", "La partie de l'image que garde « Remplir (recadrer) »"},
         {"anchor_north_west", "En haut à gauche"},
         {"anchor_north", "En haut"},
         {"anchor_north_east", "En haut à droite"},
         {"anchor_west", "À gauche"},
         {"anchor_centre", "Au centre"},
         {"anchor_east", "À droite"},
         {"anchor_south_west", "En bas à gauche"},
         {"anchor_south", "En bas"},
         {"anchor_south_east", "En bas à droite"},
         {"anchor_attention", "Ce qui attire l'œil"},
         {"tip_anchor_attention",
          "Garder la partie que l'œil remarque d'abord : peau, couleurs vives, contours nets"},
         {"anchor_entropy", "Le plus de détails"},
         {"tip_anchor_entropy", "Garder la partie la plus riche en détails"},
         {"tip_presets", "Tailles exactes enregistrées : en choisir une remplit la taille exacte"},
         {"tip_add_preset", "Enregistrer la taille exacte actuelle sous un nom"},
         {"tip_delete_preset", "Supprimer le préréglage choisi"},
         {"tip_none", "Garder la taille de chaque image : seul le format change"},
         {"tip_format", "Écrire chaque image en {format}"},
         {"tip_keep_format", "Écrire chaque image dans son propre format"},
         {"tip_quality",
          "Qualité des images JPEG, WebP, AVIF et JPEG XL : plus haute, plus fidèle et plus "
          "lourde"},
         {"tip_bg",
          "Couleur de fond : c'est aussi la couleur des marges en dimensions exactes, et elle "
          "remplace la transparence en JPEG"},
         {"tip_pick_color", "Choisir la couleur de fond"},
         {"tip_white", "Fond blanc"},
         {"tip_black", "Fond noir"},
         {"tip_suffix", "Ajouté au nom de chaque image écrite, avant l'extension"},
         {"tip_overwrite",
          "Remplacer les images déjà présentes dans la destination ; sinon elles sont ignorées"},
         {"tip_more", "Afficher ou masquer les autres options"},
         {"tip_recursive",
          "Convertir aussi les images des sous-dossiers, dans les mêmes sous-dossiers de la "
          "destination"},
         {"tip_no_enlarge", "Une image plus petite que la taille demandée garde sa taille"},
         {"tip_keep_dates", "Donner à chaque image écrite les dates de sa source"},
         {"tip_metadata", "Ce que les images écrites gardent des métadonnées de leur source"},
         {"tip_max_size",
          "Baisse la qualité de chaque fichier JPEG, WebP, AVIF ou JPEG XL juste assez pour qu'il "
          "ne dépasse pas cette taille"},
         {"tip_run", "Convertir les images (Ctrl+Entrée)"},
         {"tip_stop", "Arrêter la conversion ; les images déjà écrites restent entières (Échap)"},
         {"time_elapsed", "{elapsed} écoulé"},
         {"time_left", "environ {left} restant"},
         {"acc_percent", "Pourcentage"},
         {"acc_max_width", "Largeur maximale"},
         {"acc_max_height", "Hauteur maximale"},
         {"acc_exact_width", "Largeur exacte"},
         {"acc_exact_height", "Hauteur exacte"},
         {"acc_bg_color", "Couleur de fond"},
         {"stop", "Arrêter"},
         {"stopping", "Arrêt en cours..."},
         {"stopped_msg", "Arrêté après {n} image(s) sur {total}."},
         {"batch_usage",
          "Usage : tolvane-batch [options] SRC [DST]\n"
          "Convertit chaque image placée directement dans SRC ({extensions})\n"
          "dans DST (par défaut : SRC/resized).\n"
          "\n"
          "  --mode percent|fit|pad|fill|none\n"
          "                               redimensionnement (par défaut percent) ; fill couvre\n"
          "                               la taille --exact et coupe ce qui dépasse\n"
          "  --percent N                  échelle du mode percent (par défaut 50)\n"
          "  --max LxH                    cadre du mode fit, sans agrandir (par défaut 1920x1080)\n"
          "  --exact LxH                  taille des modes pad et fill (par défaut 1080x1080)\n"
          "  --anchor ANCRE               ce que garde le mode fill : centre (par défaut),\n"
          "                               north, north-east, east, south-east, south,\n"
          "                               south-west, west, north-west (nord, nord-est...),\n"
          "                               attention ou entropy (la partie la plus intéressante\n"
          "                               selon libvips)\n"
          "  --format {formats}\n"
          "                               format de sortie (par défaut jpg)\n"
          "  --quality N                  qualité {quality_formats}, de 10 à 100 (par défaut 85)\n"
          "  --background \"#RRVVBB\"       couleur de fond et d'aplatissement (par défaut "
          "#FFFFFF)\n"
          "  --suffix TEXTE               ajouté au nom de chaque sortie avant l'extension\n"
          "  --overwrite                  remplacer les sorties existantes au lieu de les ignorer\n"
          "  --recursive                  inclure les sous-dossiers : leurs images vont dans les\n"
          "                               mêmes sous-dossiers de DST (jamais DST lui-même, ni les\n"
          "                               dossiers cachés ou les liens vers des dossiers)\n"
          "  --no-enlarge                 ne jamais agrandir : percent au-dessus de 100 et pad\n"
          "                               gardent la taille des images plus petites\n"
          "                               (fill aussi, en coupant ce qui dépasse)\n"
          "  --keep-dates                 donner à chaque sortie les dates de modification et\n"
          "                               d'accès de sa source\n"
          "  --metadata strip|keep|keep-no-location\n"
          "                               métadonnées des sorties : strip garde le seul profil\n"
          "                               de couleur (par défaut), keep garde aussi EXIF, XMP et\n"
          "                               IPTC, keep-no-location de même sans le lieu (GPS)\n"
          "  --max-file-size TAILLE       taille maximale de chaque sortie {quality_formats},\n"
          "                               en octets, ou suivie de k (1000) ou M (1000000) :\n"
          "                               300k, 1.5M ; la qualité de chaque fichier est la plus\n"
          "                               haute, jusqu'à --quality, qui la respecte\n"
          "  --also TAILLE:FORMAT:SUFFIXE écrire aussi une autre sortie de chaque image, jusqu'à\n"
          "                               quatre fois : TAILLE percent:N, fit:LxH, pad:LxH ou\n"
          "                               fill:LxH, FORMAT comme --format, SUFFIXE propre à\n"
          "                               cette sortie (fit:400x400:webp:_vignette) ; chaque\n"
          "                               source n'est décodée qu'une fois (un JPEG deux fois au\n"
          "                               plus, à deux tailles)\n"
          "  --never-larger               une sortie plus lourde que sa source, de même format,\n"
          "                               extension et taille, est la copie de la source (avec\n"
          "                               --metadata keep seulement) ; les autres sont comptées\n"
          "  --dpi N                      résolution écrite, de 1 à 10000 ppp, en JPEG, PNG, TIFF\n"
          "                               et WebP (par défaut aucune n'est choisie)\n"
          "  --jobs N                     fichiers convertis à la fois (par défaut : un par cœur)\n"
          "  --threads N                  fils de calcul par image (par défaut : 1 quand "
          "plusieurs\n"
          "                               fichiers sont convertis à la fois, sinon un par cœur)\n"
          "  --processes N                processus qui se partagent ces fichiers (1 : tous dans\n"
          "                               celui-ci ; par défaut : un pour deux fichiers à la\n"
          "                               fois quand il y a bien plus de fichiers)\n"
          "  --memory-limit Mio           mémoire que les fichiers convertis à la fois peuvent\n"
          "                               demander ensemble (par défaut : un quart de la mémoire,\n"
          "                               au plus 4096)\n"
          "  --max-pixels N               plus grande image acceptée, largeur fois hauteur\n"
          "                               (par défaut 1000000000)\n"
          "  --estimate                   afficher la taille estimée des sorties, d'après un\n"
          "                               échantillon d'au plus 8 images, sans rien écrire\n"
          "  --preset NOM                 la taille du préréglage NOM de la fenêtre en mode pad\n"
          "                               (--mode et --exact donnés l'emportent)\n"
          "  --list-presets               afficher les préréglages, un par ligne :\n"
          "                               LARGEUR, tabulation, HAUTEUR, tabulation, NOM\n"
          "  --report FICHIER.json        écrire à la fin un rapport JSON de la conversion\n"
          "  --help                       afficher cette aide\n"
          "  --version                    afficher la version\n"
          "\n"
          "Code de sortie :\n"
          "  0    chaque fichier a été écrit ou ignoré ; avec --estimate, l'estimation est\n"
          "       affichée\n"
          "  1    un fichier a échoué ; avec --estimate, aucune image de l'échantillon n'a pu\n"
          "       être convertie\n"
          "  2    un mauvais usage, un dossier source invalide, aucune image, un dossier de\n"
          "       destination impossible à créer, un rapport impossible à écrire, ou une\n"
          "       autre erreur qui arrête la commande\n"
          "  129  conversion arrêtée par SIGHUP (terminal fermé)\n"
          "  130  conversion arrêtée par SIGINT (Ctrl+C)\n"
          "  143  conversion arrêtée par SIGTERM\n"
          "\n"
          "Tolvane est un logiciel libre sous licence GNU GPL, version 3 ou ultérieure\n"
          "(GPL-3.0-or-later), sans aucune garantie.\n"},
         {"batch_estimate_source", "source : {files} images, {bytes} octets"},
         {"batch_estimate_sample",
          "échantillon : {sample} images rendues, {in} octets en entrée, {out} octets en sortie"},
         {"batch_estimate",
          "sortie estimée : {bytes} octets pour {files} images (échantillon de {sample})"},
         {"batch_needs_value", "{option} attend une valeur"},
         {"batch_unknown_option", "option inconnue {option}"},
         {"batch_bad_value", "valeur « {value} » inconnue pour {option}"},
         {"batch_not_number", "{option} attend un nombre, reçu « {value} »"},
         {"batch_bad_size", "{option} attend LARGEURxHAUTEUR, reçu « {value} »"},
         {"batch_bad_colour", "{option} attend #RRVVBB, reçu « {value} »"},
         {"batch_bad_suffix",
          "{option} ne peut contenir ni « / » ni « \\ », ni être « . » ou « .. », reçu « {value} "
          "»"},
         {"batch_bad_file_size",
          "{option} attend une taille en octets, ou suivie de k ou M (300k, 1.5M), reçu « {value} "
          "»"},
         {"batch_range", "{option} doit être compris entre {min} et {max}"},
         {"batch_at_least", "{option} doit valoir au moins {min}"},
         {"batch_folders", "attendu : SRC [DST]"},
         {"batch_bad_also", "{option} « {value} » : {e}"},
         {"done_outputs", "{ok} sortie(s) écrite(s) pour {n} image(s)."},
         {"done_outputs_skip",
          "{sk} sortie(s) ignorée(s) (déjà existantes, option écraser désactivée)."},
         {"done_outputs_failed", "{n} sortie(s) en échec."},
         {"failure_bad_extra_output",
          "la sortie supplémentaire « {text} » est illisible : attendu taille:format:suffixe, la "
          "taille percent:N, fit:LxH, pad:LxH ou fill:LxH"},
         {"failure_too_many_extra_outputs", "au plus {max} sorties supplémentaires"},
         {"failure_extra_output_suffix_taken",
          "le suffixe « {text} » nommerait deux sorties de chaque image : chaque sortie veut un "
          "suffixe à elle"},
         {"also_write", "Écrire aussi"},
         {"also_write_tip",
          "Jusqu'à quatre autres sorties de chaque image, chacune avec sa taille, son format et "
          "son suffixe ; chaque image n'est lue qu'une fois"},
         {"also_write_add", "Ajouter une sortie"},
         {"also_write_remove", "Retirer cette sortie"},
         {"also_write_size", "Taille"},
         {"also_write_format", "Format"},
         {"also_write_suffix", "Suffixe"},
         {"also_write_percent", "Pourcentage"},
         {"also_write_fit", "Tenir dans"},
         {"also_write_pad", "Exacte, avec fond"},
         {"also_write_row", "Sortie {n}, {what}"},
         {"also_write_bad_row", "La sortie supplémentaire {n} ne peut pas servir : {e}"},
         {"preview_extra_size", "{name} : {width} × {height} px"},
         {"dpi_unusable", "Pas une résolution : un nombre entier de 1 à 10000 ppp, ou rien."},
         {"dpi_refused", "La résolution « {text} » ne peut pas servir.\n{why}"},
         {"batch_and", " et "},
         {"batch_see_help", "{error} (voir --help)"},
         {"batch_size_at_least",
          "{option} attend une largeur et une hauteur d'au moins 1, reçu « {value} »"},
         {"batch_err_dst", "Impossible de créer le dossier de destination : {e}"},
         {"batch_estimate_none",
          "Pas d'estimation : aucune image de l'échantillon n'a pu être convertie."},
         {"batch_unknown_preset", "préréglage « {name} » inconnu pour {option}"},
         {"batch_preset_too_small",
          "le préréglage « {name} » a un côté de moins d'un pixel ({size})"},
         {"batch_presets_unreadable",
          "le fichier de préréglages {path} est illisible : les préréglages intégrés le "
          "remplacent"},
         {"batch_report_estimate", "--report ne va pas avec --estimate"},
         {"batch_report_error", "Impossible d'écrire le rapport : {e}"},
         {"save_report", "Enregistrer le rapport…"},
         {"report_save_error", "Impossible d'enregistrer le rapport :\n{e}"},
         {"report_file_filter", "Rapport JSON (*.json)"},
         {"open_folder_none",
          "Aucun programme de ce système n'est défini pour ouvrir les dossiers. Le dossier est :\n"
          "{path}"},
         {"open_folder_self",
          "Sur ce système, les dossiers s'ouvrent dans Tolvane lui-même : aucun gestionnaire de "
          "fichiers ne peut donc afficher celui-ci. Le dossier est :\n{path}"},
         {"recent_folders", "Dossiers récents (Alt+Bas)"},
         {"recent_clear", "Effacer la liste"},
         {"found_one", "1 image, {size}"},
         {"found_many", "{n} images, {size}"},
         {"found_none", "aucune image"},
         {"found_counting", "recherche des images..."},
         {"found_missing", "dossier introuvable"},
         {"found_not_folder", "ce n'est pas un dossier"},
         {"found_denied", "dossier illisible : accès refusé"},
         {"found_unreadable", "dossier illisible : {e}"},
         {"preview", "Aperçu"},
         {"tip_preview",
          "Voir une image du dossier source telle qu'elle sera écrite, avec sa taille (F3)"},
         {"preview_title", "Aperçu - Tolvane"},
         {"preview_side_by_side", "Côte à côte"},
         {"preview_split", "Séparation"},
         {"preview_fit", "Ajuster"},
         {"preview_actual", "100 %"},
         {"preview_source", "Source"},
         {"preview_output", "Sortie"},
         {"acc_preview_previous", "Image précédente"},
         {"acc_preview_next", "Image suivante"},
         {"acc_preview_file", "Image affichée"},
         {"acc_preview_split", "Position de la séparation"},
         {"acc_preview_view", "Comparaison de la source et de la sortie"},
         {"tip_preview_previous", "Afficher l'image précédente du dossier source"},
         {"tip_preview_next", "Afficher l'image suivante du dossier source"},
         {"tip_preview_file",
          "L'image du dossier source affichée ; on peut aussi en déposer une sur cette fenêtre"},
         {"tip_preview_side_by_side",
          "La source, à la taille de sortie, à gauche ; la sortie à droite"},
         {"tip_preview_split",
          "Une seule image : la source à gauche de la ligne, la sortie à droite"},
         {"tip_preview_fit", "Toute l'image dans la fenêtre"},
         {"tip_preview_actual",
          "Les pixels réels, où les défauts de compression se voient ; glisser pour se déplacer"},
         {"tip_preview_split_line", "Déplace la ligne entre la source et la sortie"},
         {"tip_preview_view",
          "La source et la sortie telle qu'elle sera écrite ; à 100 %, glisser pour se déplacer"},
         {"tip_preview_estimate",
          "Estimée d'après un échantillon d'au plus 8 images réparties dans le dossier"},
         {"preview_numbers", "{width} × {height} px, {size} (source : {source})"},
         {"preview_estimate", "≈ {size} pour {n} images (échantillon de {k})"},
         {"preview_estimate_one", "≈ {size} pour 1 image"},
         {"preview_estimate_none",
          "Pas d'estimation : aucune image de l'échantillon n'a pu être convertie"},
         {"preview_estimating", "Estimation de la taille totale..."},
         {"preview_rendering", "Rendu en cours..."},
         {"preview_paused", "Rendu en pause pendant le traitement"},
         {"preview_no_source", "Choisissez un dossier source pour voir un aperçu."},
         {"preview_no_folder", "Ce dossier source n'existe pas."},
         {"preview_bad_source", "Le dossier source ne peut pas être lu : {e}"},
         {"preview_no_images", "Aucune image dans le dossier source."},
         {"preview_not_in_source",
          "{name} n'est pas une image du dossier source ({folder}) : seules celles-ci ont un "
          "aperçu."},
         {"fail_folder_became_link", "remplacé par un lien depuis qu'il a été listé"},
         {"fail_way_became_link", "un dossier sur son chemin a été remplacé par un lien"},
         {"fail_output_folder_link",
          "impossible de créer le dossier {folder} : un lien ou un fichier est à sa place"},
         {"meta_too_large",
          "impossible de garder les métadonnées : leur partie {kind} occupe {size}, plus que "
          "{limit}"},
         {"meta_too_many_exif",
          "impossible de garder les métadonnées : elles comptent plus de {limit} entrées EXIF"},
         {"meta_too_many_xmp",
          "impossible de garder les métadonnées : elles comptent plus de {limit} propriétés XMP"},
         {"meta_too_many_iptc",
          "impossible de garder les métadonnées : elles comptent plus de {limit} champs IPTC"},
         {"failure_not_a_number", "nombre attendu au lieu de « {text} »"},
         {"failure_number_out_of_range", "nombre hors limites : « {text} »"},
         {"failure_not_a_file_size",
          "taille de fichier attendue (en octets, ou un nombre suivi de k ou M) au lieu de "
          "« {text} »"},
         {"failure_invalid_colour", "couleur invalide « {text} » (attendu : #RRVVBB)"},
         {"decimal_size_units", "o Ko Mo"},
         {"binary_size_units", "Mio Gio"},
         {"meta_cannot_reread", "impossible de relire le fichier écrit : {e}"},
         {"failure_not_a_dpi", "résolution de 1 à 10000 ppp attendue au lieu de « {text} »"},
         {"failure_source_changed_in_copy",
          "la source a changé pendant sa copie comme fichier de sortie"},
         {"failure_worker_lost",
          "le processus qui le convertissait s'est arrêté avant la fin ({e})"},
         {"size_units", "o ko Mo Go To"},
         {"decimal_mark", ","},
     }},
    {"en",
     {
         {"title", "Tolvane"},
         {"src_frame", "Source folder"},
         {"src_dnd", "  (drag & drop a folder here)"},
         {"dst_frame", "Output folder (empty = 'resized' subfolder)"},
         {"browse", "Browse..."},
         {"resize_frame", "Resizing"},
         {"percent", "Percentage:"},
         {"max_dims", "Max dimensions:"},
         {"ratio_kept", "px (aspect ratio kept)"},
         {"exact_dims", "Exact dimensions (no distortion, background added):"},
         {"px", "px"},
         {"presets", "Presets:"},
         {"add_preset", "+ Add..."},
         {"delete_preset", "- Delete"},
         {"no_resize", "None (convert only)"},
         {"format_frame", "Output format"},
         {"keep_format", "Keep original format"},
         {"quality", "Quality (JPG/WebP):"},
         {"bg_label", "Background when flattening transparency (JPG):"},
         {"pick_color", "Pick colour..."},
         {"white", "White"},
         {"black", "Black"},
         {"naming_frame", "Naming"},
         {"suffix", "Filename suffix (e.g. _web):"},
         {"overwrite", "Overwrite existing files in the output folder"},
         {"more_options", "More options"},
         {"no_enlarge", "Never upscale images"},
         {"keep_dates", "Keep the source files' dates"},
         {"recursive", "Include every subfolder"},
         {"metadata", "Metadata:"},
         {"metadata_strip", "Colour profile only"},
         {"metadata_keep", "All"},
         {"metadata_keep_no_location", "All but location"},
         {"max_size", "Maximum file size:"},
         {"max_size_kb", "KB"},
         {"max_size_mb", "MB"},
         {"acc_max_size", "Maximum file size"},
         {"acc_max_size_unit", "Unit of the maximum file size"},
         {"max_size_ignored", "The maximum size does not apply to {formats}."},
         {"max_size_ignored_comma", ", "},
         {"max_size_ignored_and", " and "},
         {"max_size_unreachable", "cannot reach {limit}: {size} at quality {quality}"},
         {"never_larger", "Never larger than the original"},
         {"tip_never_larger",
          "A written image larger than its source, of the same format and size, is replaced by a "
          "copy of the source"},
         {"done_larger", "{n} larger than the original, left as encoded."},
         {"dpi", "Resolution"},
         {"dpi_unit", "dpi"},
         {"acc_dpi", "Resolution in dots per inch"},
         {"tip_dpi",
          "Resolution written into each JPEG, PNG, TIFF or WebP image, from 1 to 10000 dpi; empty, "
          "none is chosen"},
         {"preview_numbers_dpi", "{width} × {height} px, {dpi} dpi, {size} (source: {source})"},
         {"run", "START PROCESSING"},
         {"ready", "Ready."},
         {"start_folder_unusable",
          "Cannot open the folder given, {name}: its name is not valid text on this system."},
         {"dnd_hint", "  (drag and drop unavailable: this platform offers no file drops)"},
         {"dlg_src", "Source folder"},
         {"dlg_dst", "Output folder"},
         {"dlg_color", "Background colour"},
         {"err", "Error"},
         {"err_src", "Please select a valid source folder."},
         {"info", "Info"},
         {"no_images", "No images found in the source folder."},
         {"done", "Done"},
         {"stopped_title", "Stopped"},
         {"acc_progress", "Progress"},
         {"done_time", "Time taken: {time}"},
         {"done_bytes", "Written: {size}"},
         {"stopped_written", "Written before the stop: {ok} file(s), {size}"},
         {"done_status", "Done: {ok} processed, {sk} skipped."},
         {"done_failed", "{n} failed."},
         {"done_msg", "{ok} image(s) processed."},
         {"done_skip", "{sk} skipped (already exist, overwrite disabled)."},
         {"dest", "Output: {dst}"},
         {"errors", "Errors:"},
         // The failures of a file, one text per kind of the core's (core/failure.h).
         {"failure_message", "{e}"},
         {"failure_unknown", "unknown failure"},
         {"failure_not_an_image", "not a {formats} or {last} image"},
         {"failure_empty_file", "empty file"},
         {"failure_not_a_regular_file", "not a regular file"},
         {"failure_cannot_open", "{e}"},
         {"failure_cannot_read", "{e}"},
         {"failure_pixel_limit_megapixels",
          "image of {width}×{height} pixels; the limit is {limit} megapixels"},
         {"failure_pixel_limit", "image of {width}×{height} pixels; the limit is {limit} pixels"},
         {"failure_image_too_large", "image too large: {width}×{height} pixels"},
         {"failure_over_memory_budget", "needs about {needed} of memory; the limit is {limit}"},
         {"failure_unsupported_channels", "unsupported number of channels ({channels})"},
         {"failure_truncated_bmp",
          "truncated BMP: the header declares {declared} bytes, the file holds {size}"},
         {"failure_unsupported_bmp_header", "unsupported BMP: an info header of {size} bytes"},
         {"failure_unsupported_bmp_pixels",
          "unsupported BMP: {bits} bits per pixel with compression {compression}"},
         {"failure_no_memory_to_read", "not enough memory to read the file"},
         {"failure_cannot_decode", "cannot decode: {e}"},
         {"failure_cannot_resize", "cannot resize: {e}"},
         {"failure_cannot_encode", "cannot encode: {e}"},
         {"failure_too_large_for_format",
          "cannot write {format} wider or taller than {limit} pixels: this image is "
          "{width}×{height}"},
         {"failure_output_does_not_open",
          "the file written does not open as an image, so it was not kept: {e}"},
         {"failure_output_opens_at_other_size",
          "the file written opens as {opened_width}×{opened_height} pixels instead of "
          "{width}×{height}, so it was not kept"},
         {"failure_damaged_image", "damaged or unreadable image data"},
         {"failure_cut_short", "cannot decode: the file ends before the end of its {format} data"},
         {"failure_would_replace_source",
          "its output would replace {other}, another source file of this run"},
         {"failure_same_output", "its output {output} is also the output of {source} in this run"},
         {"failure_unusable_suffix",
          "the suffix \"{text}\" cannot hold \"/\" or \"\\\", nor be \".\" or \"..\""},
         {"failure_unreadable_folder", "cannot read this folder: {e}"},
         {"failure_cannot_create_folder", "cannot create the folder {folder}: {e}"},
         {"failure_cannot_create_file", "cannot create a file in {folder}: {e}"},
         {"failure_cannot_write_file", "cannot write {path}: {e}"},
         {"failure_cannot_write", "cannot write: {e}"},
         {"failure_cannot_set_dates", "cannot set the dates of {path}: {e}"},
         {"failure_no_output_extension",
          "cannot choose an output format: the name has no extension"},
         {"failure_no_output_format",
          "cannot choose an output format for the extension \"{extension}\""},
         {"failure_cannot_read_metadata", "cannot read the metadata: {e}"},
         {"failure_cannot_write_metadata", "cannot write the metadata: {e}"},
         {"failure_cannot_remove_exif", "cannot remove the encoder's EXIF block: {e}"},
         {"failure_cannot_start_library", "cannot start the image library: {e}"},
         {"failure_stopped", "stopped"},
         {"new_preset_title", "New preset"},
         {"new_preset_prompt", "Preset name:"},
         {"confirm", "Confirm"},
         {"preset_replace", "Preset \"{name}\" already exists. Replace it?"},
         {"preset_select_first", "Select a preset to delete first."},
         {"preset_delete_confirm", "Delete preset \"{name}\"?"},
         {"preset_save_error", "Could not save presets:\n{e}"},
         {"presets_kept",
          "The presets file could not be read, so the built-in presets were used instead. Before "
          "the new file is written, the old one is kept as:\n{path}"},
         {"err_dst", "The output folder cannot be created:\n{e}"},
         {"suffix_unusable", "A suffix cannot hold \"/\" or \"\\\", nor be \".\" or \"..\"."},
         {"max_size_unusable",
          "Not a size: type a number above 0, such as 300 or 1.5, in {kb} or {mb}, up to "
          "{largest}."},
         {"max_size_refused", "The maximum file size \"{text}\" cannot be used.\n{why}"},
         {"open_folder", "Open folder"},
         {"copy_errors", "Copy the errors"},
         {"language", "Language"},
         {"tip_lang", "Language of the window"},
         {"tip_src",
          "The folder whose images are converted: type or paste it, browse, or drop a folder on "
          "the window"},
         {"tip_dst", "Where the converted images go; empty: the 'resized' subfolder of the source"},
         {"tip_browse_src", "Choose the source folder"},
         {"tip_browse_dst", "Choose the output folder"},
         {"tip_percent", "Scale each image to this percentage of its size"},
         {"tip_fit", "Shrink each image to fit this width and height, keeping its proportions"},
         {"tip_pad",
          "Give each image exactly this size: it is centred, undistorted, on the background "
          "colour"},
         {"fill", "Fill (crop)"},
         {"tip_fill",
          "Give each image exactly this size: it is scaled, undistorted, to cover it, and what "
          "lies outside is cut off"},
         {"anchor", "Part kept:"},
         {"tip_anchor", "The part of the image that \"Fill (crop)\" keeps"},
         {"anchor_north_west", "Top left"},
         {"anchor_north", "Top"},
         {"anchor_north_east", "Top right"},
         {"anchor_west", "Left"},
         {"anchor_centre", "Centre"},
         {"anchor_east", "Right"},
         {"anchor_south_west", "Bottom left"},
         {"anchor_south", "Bottom"},
         {"anchor_south_east", "Bottom right"},
         {"anchor_attention", "What draws the eye"},
         {"tip_anchor_attention",
          "Keep the part the eye notices first: skin, bright colours, sharp edges"},
         {"anchor_entropy", "Most detail"},
         {"tip_anchor_entropy", "Keep the part with the most detail"},
         {"tip_presets", "Saved exact sizes: choosing one fills in the exact size"},
         {"tip_add_preset", "Save the current exact size under a name"},
         {"tip_delete_preset", "Delete the chosen preset"},
         {"tip_none", "Keep each image's size: only the format changes"},
         {"tip_format", "Write every image as {format}"},
         {"tip_keep_format", "Write each image in its own format"},
         {"tip_quality",
          "Quality of JPEG, WebP, AVIF and JPEG XL images: higher is truer and larger"},
         {"tip_bg",
          "Background colour: also the padding colour of exact dimensions, and what replaces "
          "transparency in JPEG"},
         {"tip_pick_color", "Choose the background colour"},
         {"tip_white", "White background"},
         {"tip_black", "Black background"},
         {"tip_suffix", "Added to the name of each written image, before its extension"},
         {"tip_overwrite",
          "Replace images already in the output folder; otherwise they are skipped"},
         {"tip_more", "Show or hide the other options"},
         {"tip_recursive",
          "Also convert the images of subfolders, into the same subfolders of the output folder"},
         {"tip_no_enlarge", "An image smaller than the size asked for keeps its size"},
         {"tip_keep_dates", "Give each written image its source's dates"},
         {"tip_metadata", "What the written images keep of their source's metadata"},
         {"tip_max_size",
          "Lowers the quality of each JPEG, WebP, AVIF or JPEG XL file just enough for it to stay "
          "within this size"},
         {"tip_run", "Convert the images (Control+Return)"},
         {"tip_stop", "Stop the conversion; images already written stay whole (Escape)"},
         {"time_elapsed", "{elapsed} elapsed"},
         {"time_left", "about {left} left"},
         {"acc_percent", "Percentage"},
         {"acc_max_width", "Maximum width"},
         {"acc_max_height", "Maximum height"},
         {"acc_exact_width", "Exact width"},
         {"acc_exact_height", "Exact height"},
         {"acc_bg_color", "Background colour"},
         {"stop", "Stop"},
         {"stopping", "Stopping..."},
         {"stopped_msg", "Stopped after {n} of {total} image(s)."},
         {"batch_usage",
          "Usage: tolvane-batch [options] SRC [DST]\n"
          "Converts every image directly inside SRC ({extensions}) into DST\n"
          "(default: SRC/resized).\n"
          "\n"
          "  --mode percent|fit|pad|fill|none\n"
          "                               how to resize (default percent); fill covers the\n"
          "                               --exact size and cuts off what lies outside it\n"
          "  --percent N                  scale for percent mode (default 50)\n"
          "  --max WxH                    box for fit mode, never enlarging (default 1920x1080)\n"
          "  --exact WxH                  size for pad and fill modes (default 1080x1080)\n"
          "  --anchor ANCHOR              what fill mode keeps: centre (default), north,\n"
          "                               north-east, east, south-east, south, south-west,\n"
          "                               west, north-west, or attention or entropy (the part\n"
          "                               libvips finds most interesting)\n"
          "  --format {formats}\n"
          "                               output format (default jpg)\n"
          "  --quality N                  {quality_formats} quality, 10 to 100 (default 85)\n"
          "  --background \"#RRGGBB\"       padding and flattening colour (default #FFFFFF)\n"
          "  --suffix TEXT                added to each output name before the extension\n"
          "  --overwrite                  replace existing outputs instead of skipping them\n"
          "  --recursive                  include subfolders: their images go into the same\n"
          "                               subfolders of DST (never DST itself, hidden folders or\n"
          "                               links to folders)\n"
          "  --no-enlarge                 never enlarge: percent above 100 and pad keep smaller\n"
          "                               images at their size (fill too, cutting off what lies\n"
          "                               outside)\n"
          "  --keep-dates                 give each output its source's modification and access\n"
          "                               times\n"
          "  --metadata strip|keep|keep-no-location\n"
          "                               outputs' metadata: strip keeps the colour profile only\n"
          "                               (default), keep also EXIF, XMP and IPTC,\n"
          "                               keep-no-location the same without the place (GPS)\n"
          "  --max-file-size SIZE         largest size of each {quality_formats} output, in\n"
          "                               bytes or with k (1000) or M (1000000): 300k, 1.5M;\n"
          "                               each file gets the highest quality, up to --quality,\n"
          "                               that keeps within it\n"
          "  --also SIZE:FORMAT:SUFFIX     also write another output of each image, up to four\n"
          "                               times: SIZE percent:N, fit:WxH, pad:WxH or fill:WxH,\n"
          "                               FORMAT as for --format, SUFFIX this output's own\n"
          "                               (fit:400x400:webp:_thumb); each source is decoded once\n"
          "                               (a JPEG at most twice, at two sizes)\n"
          "  --never-larger               an output larger than its source, of the same format,\n"
          "                               extension and size, is a copy of the source (with\n"
          "                               --metadata keep only); the others are counted\n"
          "  --dpi N                      resolution written, from 1 to 10000 dpi, into\n"
          "                               JPEG, PNG, TIFF and WebP (by default none is chosen)\n"
          "  --jobs N                     files converted at once (default: one per core)\n"
          "  --threads N                  worker threads per image (default: 1 when several files\n"
          "                               convert at once, else one per core)\n"
          "  --processes N                processes sharing those files (1: all in this one;\n"
          "                               by default one for every two files at once when\n"
          "                               there are many more files)\n"
          "  --memory-limit MiB           memory the files converted at once may need together\n"
          "                               (default: a quarter of the memory, at most 4096)\n"
          "  --max-pixels N               largest image accepted, width times height\n"
          "                               (default 1000000000)\n"
          "  --estimate                   print the outputs' estimated size, from a sample of\n"
          "                               up to 8 images, and write nothing\n"
          "  --preset NAME                the size of the window's preset NAME, in pad mode\n"
          "                               (--mode and --exact given win over it)\n"
          "  --list-presets               print the presets, one a line: WIDTH, a tab, HEIGHT,\n"
          "                               a tab, NAME\n"
          "  --report FILE.json           write a JSON report of the run at its end\n"
          "  --help                       show this help\n"
          "  --version                    show the version\n"
          "\n"
          "Exit status:\n"
          "  0    every file was written or skipped; with --estimate, the estimate was printed\n"
          "  1    a file failed; with --estimate, no image of the sample could be converted\n"
          "  2    a bad usage, a bad source folder, no images, a destination folder that\n"
          "       cannot be created, a report that cannot be written, or another error that\n"
          "       stops the command\n"
          "  129  the run was stopped by SIGHUP (the terminal closed)\n"
          "  130  the run was stopped by SIGINT (Control+C)\n"
          "  143  the run was stopped by SIGTERM\n"
          "\n"
          "Tolvane is free software under the GNU GPL, version 3 or later\n"
          "(GPL-3.0-or-later), with no warranty.\n"},
         {"batch_estimate_source", "source: {files} images, {bytes} bytes"},
         {"batch_estimate_sample",
          "sample: {sample} images rendered, {in} bytes in, {out} bytes out"},
         {"batch_estimate",
          "estimated output: {bytes} bytes for {files} images (sample of {sample})"},
         {"batch_needs_value", "{option} needs a value"},
         {"batch_unknown_option", "unknown option {option}"},
         {"batch_bad_value", "unknown value \"{value}\" for {option}"},
         {"batch_not_number", "{option} expects a number, got \"{value}\""},
         {"batch_bad_size", "{option} expects WIDTHxHEIGHT, got \"{value}\""},
         {"batch_bad_colour", "{option} expects #RRGGBB, got \"{value}\""},
         {"batch_bad_suffix",
          "{option} cannot hold \"/\" or \"\\\", nor be \".\" or \"..\", got \"{value}\""},
         {"batch_bad_file_size",
          "{option} expects a size in bytes, or with k or M (300k, 1.5M), got \"{value}\""},
         {"batch_range", "{option} must be between {min} and {max}"},
         {"batch_at_least", "{option} must be at least {min}"},
         {"batch_folders", "expected SRC [DST]"},
         {"batch_bad_also", "{option} \"{value}\": {e}"},
         {"done_outputs", "{ok} output(s) written for {n} image(s)."},
         {"done_outputs_skip", "{sk} output(s) skipped (already exist, overwrite disabled)."},
         {"done_outputs_failed", "{n} output(s) failed."},
         {"failure_bad_extra_output",
          "the extra output \"{text}\" does not read: expected size:format:suffix, the size "
          "percent:N, fit:WxH, pad:WxH or fill:WxH"},
         {"failure_too_many_extra_outputs", "at most {max} extra outputs can be written"},
         {"failure_extra_output_suffix_taken",
          "the suffix \"{text}\" would name two outputs of each image: every output needs a "
          "suffix of its own"},
         {"also_write", "Also write"},
         {"also_write_tip",
          "Up to four more outputs of each image, each with its own size, format and suffix; "
          "each image is read once"},
         {"also_write_add", "Add an output"},
         {"also_write_remove", "Remove this output"},
         {"also_write_size", "Size"},
         {"also_write_format", "Format"},
         {"also_write_suffix", "Suffix"},
         {"also_write_percent", "Percentage"},
         {"also_write_fit", "Fit inside"},
         {"also_write_pad", "Exact, padded"},
         {"also_write_row", "Output {n}, {what}"},
         {"also_write_bad_row", "Extra output {n} cannot be used: {e}"},
         {"preview_extra_size", "{name}: {width} × {height} px"},
         {"dpi_unusable", "Not a resolution: type a whole number from 1 to 10000 dpi, or nothing."},
         {"dpi_refused", "The resolution \"{text}\" cannot be used.\n{why}"},
         {"batch_and", " and "},
         {"batch_see_help", "{error} (see --help)"},
         {"batch_size_at_least",
          "{option} expects a width and a height of at least 1, got \"{value}\""},
         {"batch_err_dst", "The output folder cannot be created: {e}"},
         {"batch_estimate_none", "No estimate: no image of the sample could be converted."},
         {"batch_unknown_preset", "unknown preset \"{name}\" for {option}"},
         {"batch_preset_too_small", "preset \"{name}\" has a side below 1 pixel ({size})"},
         {"batch_presets_unreadable",
          "the presets file {path} cannot be read: the built-in presets stand in for it"},
         {"batch_report_estimate", "--report does not go with --estimate"},
         {"batch_report_error", "The report cannot be written: {e}"},
         {"save_report", "Save the report…"},
         {"report_save_error", "The report cannot be saved:\n{e}"},
         {"report_file_filter", "JSON report (*.json)"},
         {"open_folder_none",
          "No program on this system is set to open folders. The folder is:\n{path}"},
         {"open_folder_self",
          "On this system folders open in Tolvane itself, so no file manager can show this one. "
          "The folder is:\n{path}"},
         {"recent_folders", "Recent folders (Alt+Down)"},
         {"recent_clear", "Clear the list"},
         {"found_one", "1 image, {size}"},
         {"found_many", "{n} images, {size}"},
         {"found_none", "no image"},
         {"found_counting", "looking for images..."},
         {"found_missing", "no such folder"},
         {"found_not_folder", "not a folder"},
         {"found_denied", "cannot read this folder: permission denied"},
         {"found_unreadable", "cannot read this folder: {e}"},
         {"preview", "Preview"},
         {"tip_preview",
          "See one image of the source folder as it will be written, with its size (F3)"},
         {"preview_title", "Preview - Tolvane"},
         {"preview_side_by_side", "Side by side"},
         {"preview_split", "Split"},
         {"preview_fit", "Fit"},
         {"preview_actual", "100 %"},
         {"preview_source", "Source"},
         {"preview_output", "Output"},
         {"acc_preview_previous", "Previous image"},
         {"acc_preview_next", "Next image"},
         {"acc_preview_file", "Image shown"},
         {"acc_preview_split", "Split position"},
         {"acc_preview_view", "Source and output compared"},
         {"tip_preview_previous", "Show the previous image of the source folder"},
         {"tip_preview_next", "Show the next image of the source folder"},
         {"tip_preview_file",
          "The image of the source folder shown; you can also drop one on this window"},
         {"tip_preview_side_by_side",
          "The source, at the output's size, on the left; the output on the right"},
         {"tip_preview_split", "One picture: the source left of the line, the output right of it"},
         {"tip_preview_fit", "The whole picture in the window"},
         {"tip_preview_actual",
          "Real pixels, where compression artefacts show; drag to move around"},
         {"tip_preview_split_line", "Moves the line between the source and the output"},
         {"tip_preview_view",
          "The source and the output as it will be written; at 100 %, drag to move around"},
         {"tip_preview_estimate",
          "Estimated from a sample of up to 8 images spread over the folder"},
         {"preview_numbers", "{width} × {height} px, {size} (source: {source})"},
         {"preview_estimate", "≈ {size} for {n} images (sample of {k})"},
         {"preview_estimate_one", "≈ {size} for 1 image"},
         {"preview_estimate_none", "No estimate: no image of the sample could be converted"},
         {"preview_estimating", "Estimating the total size..."},
         {"preview_rendering", "Rendering..."},
         {"preview_paused", "Rendering paused during the run"},
         {"preview_no_source", "Choose a source folder to see a preview."},
         {"preview_no_folder", "There is no such source folder."},
         {"preview_bad_source", "Cannot read the source folder: {e}"},
         {"preview_no_images", "No image in the source folder."},
         {"preview_not_in_source",
          "{name} is not an image of the source folder ({folder}): only those can be previewed."},
         {"fail_folder_became_link", "replaced by a link since it was listed"},
         {"fail_way_became_link", "a folder on its way was replaced by a link"},
         {"fail_output_folder_link",
          "cannot create the folder {folder}: a link or a file is in its place"},
         {"meta_too_large", "cannot keep the metadata: its {kind} takes {size}, more than {limit}"},
         {"meta_too_many_exif",
          "cannot keep the metadata: it holds more than {limit} EXIF entries"},
         {"meta_too_many_xmp",
          "cannot keep the metadata: it holds more than {limit} XMP properties"},
         {"meta_too_many_iptc",
          "cannot keep the metadata: it holds more than {limit} IPTC datasets"},
         {"failure_not_a_number", "expected a number but got \"{text}\""},
         {"failure_number_out_of_range", "number out of range: \"{text}\""},
         {"failure_not_a_file_size",
          "expected a file size (bytes, or a number followed by k or M) but got \"{text}\""},
         {"failure_invalid_colour", "invalid colour \"{text}\" (expected #RRGGBB)"},
         {"decimal_size_units", "B KB MB"},
         {"binary_size_units", "MiB GiB"},
         {"meta_cannot_reread", "cannot read the file written: {e}"},
         {"failure_not_a_dpi", "expected a resolution from 1 to 10000 dpi but got \"{text}\""},
         {"failure_source_changed_in_copy", "the source changed while it was copied as its output"},
         {"failure_worker_lost", "the process converting it ended before it was done ({e})"},
         {"size_units", "B kB MB GB TB"},
         {"decimal_mark", "."},
     }},
};

namespace {

// The window reads the language on the UI thread, but the batch command and tests may look texts
// up elsewhere; a lock keeps every reader on one whole code.
std::mutex lang_mutex;
// A key of TR at all times: it starts as "en", and set_lang, the one place that assigns it, stores
// a code it has just found there. current_table relies on this. Read or write it with lang_mutex
// held, since reading a std::string while another thread assigns it is a data race. A third
// language takes more than a block in TR: lang_from_locale can return only "fr" or "en", and
// settings_lang accepts only those two as a stored choice.
std::string lang_code = "en";

// Returns a reference, so that a lookup does not duplicate several hundred strings. It stays valid
// after the lock is gone because TR is constant and lives until the program ends: set_lang changes
// which block the next call picks, not what a block holds. Code that needs two texts certain to be
// in one language has to take both from one returned table, as two calls may fall on either side
// of a switch.
const std::map<std::string, std::string, std::less<>>& current_table() {
    // Covers the read of lang_code and the choice of the block, and ends on return, before the
    // caller searches for its key. One thread cannot lock a std::mutex twice, so this function
    // must not be called from code that already holds lang_mutex; t therefore takes no lock itself
    // and leaves the locking to this line.
    const std::lock_guard lock(lang_mutex);
    // at is used because a constant map has no subscript operator, which would insert a missing
    // key. With lang_code "fr" this yields the French block. It could throw std::out_of_range only
    // if lang_code stopped being a key of TR, which set_lang prevents by checking before it
    // stores.
    return TR.at(lang_code);
}

}  // namespace

// Switches the language of the lookups that follow, whichever thread makes them. Only the stored
// code changes: a string already returned by t is a copy and keeps its old wording, so a caller
// that shows texts has to ask for them again after a switch. The argument is a code such as "fr",
// not a locale name: "fr_FR" is refused, and lang_from_locale is what reduces such a name to a
// code. On a refusal the exception leaves the language as it was.
void set_lang(std::string_view lang) {
    // Searched before the lock is taken: TR does not change once built, so threads may search it
    // side by side, and the lock is needed for lang_code alone. The throw below thus also happens
    // without the lock.
    const auto found = TR.find(lang);
    // Checked at the moment of the switch, so that a wrong code shows up at the call that brought
    // it and not in some later lookup. An empty code lands here too, as TR has no such key.
    if (found == TR.end()) {
        // The view becomes a std::string first because, before C++26, operator+ does not join a
        // string and a std::string_view. The message does not go through the table, so it reads
        // the same whatever the current language is; for "de" it is: no texts for language "de".
        throw std::invalid_argument("no texts for language \"" + std::string(lang) + "\"");
    }
    // Readers take the same lock in current_table and current_lang, so each of them sees the old
    // code or the new one whole. A lookup that got the lock first goes on in the old language even
    // if this switch ends before it has found its text.
    const std::lock_guard lock(lang_mutex);
    // Copies the code from the table's own key, which keeps lang_code a key of TR by construction.
    // Nothing stays tied to the caller's characters, so a view of a temporary string will do as
    // argument. Setting the language already in force just stores the same text again.
    lang_code = found->first;
}

// Gives the code as a copy that later switches do not touch, "en" until a set_lang has succeeded.
// It tells the language at the time of the call and does not pin it: another thread may switch
// before the caller's next lookup. The value can be handed back to set_lang, for instance to
// return to a language after a passing change, because it is a key of TR.
std::string current_lang() {
    // Needed even for a plain read: set_lang may be rewriting the characters of the string on
    // another thread, and copying them meanwhile would be undefined behaviour.
    const std::lock_guard lock(lang_mutex);
    // The returned string is built before the lock object is destroyed, so the copy is complete
    // while the lock is still held. Returning a reference would move the read to the caller,
    // outside the lock.
    return lang_code;
}

// The raw text, with its placeholders left in: "found_many" gives "{n} images, {size}" in English.
// The other overload builds on it, and it is enough by itself for texts without braces, such as
// the unit lists read in size_texts.cpp. An unknown key throws std::out_of_range; no empty text
// and no English one stands in for it. Each call costs one lock, two map searches and a copy of
// the text, which for "batch_usage" runs to several thousand characters.
std::string t(std::string_view key) {
    // Asked for once, so that the search and the copy stay in one language even if set_lang runs
    // meanwhile. The reference matters: with a plain auto the language's whole block would be
    // copied at each call.
    const auto& table = current_table();
    // The map compares with std::less<>, which lets find take the view directly, without building
    // a std::string for the key. The match is exact, byte by byte: "Found_one" does not find
    // "found_one".
    const auto found = table.find(key);
    // Reached by a misspelt key, and also by one that stands in the other language only. The
    // second kind appears just while the incomplete language is the current one, so a new key has
    // to be tried in both.
    if (found == table.end()) {
        // std::out_of_range is a std::logic_error, so a handler for std::runtime_error lets it
        // through; one for std::exception catches it. The quotes around the key make an empty one
        // visible too.
        throw std::out_of_range("no text for key \"" + std::string(key) + "\"");
    }
    // A copy, made after the lock is released; that is fine because the blocks are constant. The
    // caller may change it or keep it across a switch without touching the table.
    return found->second;
}

// Looks the text up, then fills it: "stopped_msg" with n = 4 and total = 9 gives "Stopped after 4
// of 9 image(s)." in English. Values go in as the text they are, so numbers, sizes and escapes
// have to be prepared by the caller, as error_line does before it calls this. A value the text
// does not use is no error: run_summary passes ok and sk together to "done_msg", which uses ok
// alone. A missing value is none either; an unknown key still throws.
std::string t(std::string_view key, const TextValues& values) {
    // The inner call returns a temporary string, of which fill_placeholders gets a view. The
    // temporary lives until the end of the statement and the result is a separate string, so the
    // view is not used after its text is gone. The lookup has released the lock by the time the
    // filling starts, so long values do not hold up other threads.
    return fill_placeholders(t(key), values);
}

// Goes once from left to right, copying plain stretches and replacing {name} where values has that
// name. With ok = 3 and sk = 1, "Done: {ok} processed, {sk} skipped." becomes "Done: 3 processed,
// 1 skipped.". Each full turn of the loop moves pos past at least one brace, so it ends for any
// text. There is no escape for a brace: one that belongs to no known name is copied as it is. It
// uses neither the table nor the lock, so it works on text from anywhere.
std::string fill_placeholders(std::string_view text, const TextValues& values) {
    // Grows only at its end. At the top of each turn it holds the finished form of the first pos
    // bytes of text; keeping that true is what lets the last append complete the result from pos
    // on, whichever way the loop ended.
    std::string out;
    // A first guess that saves regrowth, not a limit: the result has this size when nothing is
    // replaced, and the string grows by itself for longer values. For "{e}" it asks for room for
    // three bytes, even if a system message of eighty goes in.
    out.reserve(text.size());
    // Index in text of the first byte not handled yet. Counting bytes and not letters is enough
    // for UTF-8, where neither brace can occur inside a character of several bytes, so a cut at a
    // brace does not split a letter such as "é" or a sign such as "×".
    size_t pos = 0;
    // An empty text skips the loop and gives an empty result. The condition also ends the loop
    // when a placeholder closes the text: after the {size} of "1 image, {size}", pos equals the
    // size and the append below adds nothing.
    while (pos < text.size()) {
        // The search runs over text, not over out. A value that holds braces itself, such as a
        // file named "a{n}.jpg", is therefore copied in as it is and not taken for a placeholder,
        // even when values has an n.
        const size_t open = text.find('{', pos);
        // No brace is left, so the rest is plain and the append after the loop copies it in one
        // go. A text without placeholders, such as "Ready.", leaves here on the first turn with
        // pos still 0 and comes out unchanged.
        if (open == std::string_view::npos)
            break;
        // Takes the nearest closing brace, so the name cannot hold one, though it may hold another
        // opening one: in "{{ok}" the search for the brace at 0 finds the closing one at 4, and
        // the name tried is "{ok". When the opening brace is the last byte, open + 1 equals the
        // size, from where find simply reports nothing.
        const size_t close = text.find('}', open + 1);
        // Without a closing brace from here on, no placeholder can follow, so the loop may stop.
        // pos has not moved in this turn, which leaves the words before the brace, and the brace
        // itself, to the last append: "size {n" comes out as "size {n".
        if (close == std::string_view::npos)
            break;
        // Copies the plain stretch in front of the brace; its length is 0 when the text begins
        // with a placeholder, as "{n} failed." does, or when two of them touch. It has to come
        // before the value is added, or these words would end up behind it. Both branches below
        // count on it and deal only with the brace and what follows.
        out.append(text, pos, open - pos);
        // The name without its braces: in "1 image, {size}" open is 9 and close is 14, so it is
        // the 4 bytes from 10 on. Blanks count, so "{ size }" is another name than "{size}". The
        // pair "{}" asks for an empty name and stays in the text unless values has one.
        const auto found = values.find(text.substr(open + 1, close - open - 1));
        // values alone decides what a placeholder is, so a value the caller forgot is not
        // reported: with only n = 3, "{n} images, {size}" gives "3 images, {size}", and the braces
        // left over show which name was not passed.
        if (found != values.end()) {
            // Inserted exactly as passed; an empty value makes the placeholder vanish. A name that
            // occurs twice in a text is replaced both times, since each occurrence is looked up
            // afresh. Control characters are not touched here, so a message that must stay on one
            // line has to be escaped beforehand, as error_line does.
            out += found->second;
            // Goes on after the closing brace, which drops the placeholder's own characters from
            // the result. For the {n} at the start of "{n} images", close is 2 and pos becomes 3,
            // the blank before "images".
            pos = close + 1;
        } else {
            // Not one of ours: keep the brace and look again just after it, so that "{{ok}" still
            // finds "{ok}".
            out += '{';
            // The brace was written just above, so pos steps over that one character. Leaving pos
            // at the brace would find it again without end, and going on after the closing brace
            // would lose the unknown name, whose characters are copied as plain text later.
            pos = open + 1;
        }
    }
    // With a std::string_view as first argument, the second is the position to start from, and
    // everything up to the end is copied. The same call with a const char* would take the first
    // pos characters instead, so changing the type of text would change the meaning of this line
    // without a compile error. pos is 0 or one past a brace that was found, hence at most
    // text.size(), the last start that append accepts without throwing.
    out.append(text, pos);
    return out;
}

// Reduces a locale name to one of the two codes of TR by its first two letters, whatever follows
// them. "fr_CA.UTF-8", "fr-BE" and "French_France.1252" give "fr"; "en_GB", "de_DE", "C" and an
// empty name give "en". The result depends on the argument alone, so the rule can be tested with
// made-up names, without changing the system's locale.
std::string lang_from_locale(std::string_view locale_name) {
    // The size test has to come first: && stops there for a name of no or one character, where
    // reading index 1 would be undefined. Both cases of each letter are spelled out, so the
    // outcome does not hang on the C locale, as that of tolower can. "fur_IT" passes the first
    // letter and fails at the second.
    if (locale_name.size() >= 2 && (locale_name[0] == 'f' || locale_name[0] == 'F') &&
        (locale_name[1] == 'r' || locale_name[1] == 'R')) {
        // Spelled exactly as the key in TR, so that set_lang accepts it.
        return "fr";
    }
    // Takes in every other name, an empty one included, so a caller has no failure to handle and
    // gets a code that has texts. It is also the code lang_code starts with; if one changes, the
    // language of a program that has not called set_lang yet and the one proposed here drift
    // apart.
    return "en";
}

// Asks for the system's locale at each call and leaves the current language alone. The result fits
// the `detected` argument of settings_lang, where a stored "fr" or "en" wins over it, and either
// outcome is a code that set_lang takes.
std::string detect_lang() {
    // The locale's name is needed only within this statement, as the code returned is a string of
    // its own.
    return lang_from_locale(platform::user_locale_name());
}

}  // namespace tolvane
