#!/usr/bin/env bash
# Captions on the program's dark pages are readable: on screenshots of the settings page's start and paths
# pages, the settings pages of both example plugins (configured one after the other), the Open-with panel
# and the print page, every caption's text stands out from its background by at least the WCAG AA ratio
# 4.5:1, and the print page's checked radio buttons look different from the unchecked ones.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"
source "$(dirname "$0")/widgets.bash"

# The plugins folder is looked for beside the program; the Open-with plugin runs a program that exists.
mkdir -p "$work/app/plugins" "$work/home" "$work/config/Qor/Ferolux2"
cp "$program" "$(dirname "$program")/flformats.ini" "$work/app/"
cp "$(dirname "$0")/../data/plugins/"example_{tools,options}.* "$work/app/plugins/"
cat >"$work/app/plugins/open_with.ini" <<'INI'
[Config]
DisplayName=Open With Example
InternalName=OpenWithExample
EngineType=1
[OpenWith]
1_Exec=ExampleViewer
1_Caption=View with the example viewer
1_Params={FileName}
2_Exec=ExampleConverter
2_Caption=Convert with the example tool
2_Params={FileName}
INI
cat >"$work/config/Qor/Ferolux2/Ferolux2.cfg" <<'CFG'
[Paths]
ExampleViewer=/bin/true
ExampleConverter=/bin/false
CFG
program=$work/app/ferolux2
export XDG_CONFIG_HOME=$work/config HOME=$work/home
convert -size 64x48 xc:'rgb(200,60,40)' "$work/home/picture.png"

# measure ROOT WHAT: every caption below the widget ROOT readable on a screenshot.
measure() {
  dump "$1"
  screenshot
  "$caption_contrast" contrast "$work/screen.png" "$work/dump" 4.5 >"$work/measured" ||
    fail "$2: $(cat "$work/measured")"
  cat "$work/measured"
}

start_watcher
start_with_dump -f "$work/home/picture.png"

# The print page, in the image view's side bar.
click_until ImageView_sb_Printing PrintingPage
measure PrintingPage "print page"
"$caption_contrast" indicators "$work/screen.png" "$work/dump" >"$work/measured" ||
  fail "print page's radio buttons: $(cat "$work/measured")"
cat "$work/measured"

# The settings page's start and paths pages.
click_until Btn_TitleBar_AppPanel_File Bnt_AppPanel_Settings
click_until Bnt_AppPanel_Settings TS_Opt_Start
measure TS_Opt_Start "start page"
click_until SpeedButton14 LV_Paths
measure TS_Opt_Paths "paths page"
grep -q $'^caption\tLV_Paths\t.*\t/bin/true$' "$work/dump" || fail "the paths page does not list the paths"

# configure NAME: the plugin list's row NAME and Configure show the plugin's settings page.
configure() {
  click_until SpeedButton43 LV_Plugin_List
  dump TS_Opt_PlugList
  click_at "$(caption_centre "$1")"
  click_until SpeedButton3 TS_Cfg_Plugin
  sleep 1
}
configure "Example Tools"
measure TS_Cfg_Plugin "Example Tools' settings page"
grep -q $'^caption\t.*\t\\.\\.\\.$' "$work/dump" || fail "the Example Tools page shows no \"...\" button"
configure "Example Options"
measure TS_Cfg_Plugin "Example Options' settings page, configured second"
grep -q $'^caption\t.*\thttps://example.org/options$' "$work/dump" || fail "the Example Options page shows no link"

# The Open-with panel over the explorer.
click_until Btn_TitlePanel_Explorer ExplorerPage
click_until Explorer_LV_View_Icons_Btn3 Panel_OpenWith
measure Panel_OpenWith "Open-with panel"
grep -q $'^caption\t.*\tView with the example viewer$' "$work/dump" || fail "the Open-with panel has no plugin button"

"$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
expect_clean_exit "the close request"
no_sanitizer_report
echo "readabletext: every caption at least 4.5:1 against its background, checked radio buttons stand out"
