# The files an install into a prefix holds, for the install tests (sourced): each name below
# the prefix, with the desktop id in $id.
installed_files() {
  local id=$1
  printf '%s\n' \
    bin/quarnel \
    bin/quarnel-cli \
    share/man/man1/quarnel.1.gz \
    share/man/man1/quarnel-cli.1.gz \
    "share/applications/$id.desktop" \
    "share/metainfo/$id.metainfo.xml" \
    "share/mime/packages/$id.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/icons/hicolor/16x16/apps/$id.png" \
    "share/icons/hicolor/48x48/apps/$id.png" \
    "share/icons/hicolor/256x256/apps/$id.png" \
    share/doc/quarnel/LICENSE
}
