#!/usr/bin/env bash
# A plugin's settings page on a virtual display: a copy of the program with a plugins folder beside it;
# File, Settings, Plugins, the plugin's row and Configure show the page its script builds (the group
# panel's border in its colour), an argument template typed into it is written by "Save Settings",
# and closing ends the program with status 0 and no sanitizer report.
set -euo pipefail
source "$(dirname "$0")/x11session.bash"

# The plugin folder is looked for beside the program.
mkdir -p "$work/app/plugins" "$work/home"
cp "$program" "$(dirname "$program")/flformats.ini" "$work/app/"
cp "$(dirname "$0")/../data/plugins/example_tools."{ini,pas} "$work/app/plugins/"
program=$work/app/ferolux2
config=$work/config/Qor/Ferolux2/Ferolux2.cfg

export XDG_CONFIG_HOME=$work/config
start_watcher
start_in_home "$work/home"
window=$(xdotool search --name '^Qor :: Ferolux2$' | head -1)

# pixel X Y: the colour at X, Y of the main window as "R,G,B".
pixel() {
  import -window "$window" "$work/window.png"
  /usr/bin/convert "$work/window.png" -format "%[fx:round(255*p{$1,$2}.r)],%[fx:round(255*p{$1,$2}.g)],%[fx:round(255*p{$1,$2}.b)]" info:
}
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.5
}

# File opens its panel below the 34-high top bar; Settings is its fifth 36-high command. The settings
# page has its section buttons on the left, Plugins the third; the plugin list's first row lies below
# its header, and Configure below the list.
click 29 17
click 60 206
click 35 133
click 400 89
click 290 559
sleep 1

# The settings box starts 239 pixels from the left and 64 below the top; the script's first group panel
# lies at 10, 10 in it, its border one pixel inside the panel's edge.
colour=$(pixel 250 150)
[ "$colour" = "0,99,177" ] || fail "the group panel's border is $colour"
# Beside the panels the box shows the settings page's colour, on which the white captions show.
colour=$(pixel 800 400)
[ "$colour" = "67,67,67" ] || fail "the settings box is $colour"

# The argument template's edit is the one in the second group panel.
click 400 295
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" 'e2e-template'
# "Save Settings" is the first of the page's bottom buttons.
click 290 568
grep -q '^Template=e2e-template$' "$config" || fail "Save Settings did not write the template: $(cat "$config" 2>&1)"

"$probe" close "Qor :: Ferolux2" || fail "could not send the close request"
expect_clean_exit "the close request"
no_sanitizer_report
echo "pluginsettings: Configure shows the script's page, Save Settings writes its key, clean exit"
