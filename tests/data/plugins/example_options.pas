// Settings page of the example options plugin: numbers and switches, translated captions.
const
  Section = 'Plugin: Example Options';
var
  Quality: TEdit;
  Enabled: TCheckBox;
  Changes: Integer;

procedure Changed(Sender: TObject);
begin
  Inc(Changes);
end;

procedure plugin_SetSettings;
begin
  SetIniInt(Section, 'Quality', StrToIntDef(Quality.Text, 80), CFGFile);
  if Enabled.Checked then
    SetIniInt(Section, 'Enabled', 1, CFGFile)
  else
    SetIniInt(Section, 'Enabled', 0, CFGFile);
end;

procedure plugin_GetSettings;
begin
  Quality.Text := IntToStr(GetIniInt(Section, 'Quality', 80, CFGFile));
  Enabled.Checked := GetIniBool(Section, 'Enabled', False, CFGFile);
end;

procedure plugin_ShowAbout;
var
  Where: String;
begin
  Where := ExtractFilePath(CFGFile);
  if AnsiContainsStr(Where, CfgDir) and FileExists(CFGFile) then
    Where := StrReplace(Where, CfgDir, '<config>/')
  else
    Where := '';
  ShowMessage('Example options for ' + ExifToolPath + ' in ' + GetAppDirectory() + Where);
end;

var
  Group: TWinControl;
begin
  FLP_SetTitle(TranslatePluginUI('Example Options', 'Title', 'example_options.lng'));
  Group := FLP_CreateGroupBox('Preview', 'GroupPreview', SetScaledSize(10), SetScaledSize(10), SetScaledSize(400),
    SetScaledSize(120), CfgPanel);
  FLP_CreateLabel(TranslatePluginUI('Quality', 'Quality', 'example_options.lng'), 24, 10, Group);
  Quality := TEdit.Create(Group);
  Quality.SetBounds(10, 50, 80, 24);
  Quality.OnChange := @Changed;
  Enabled := TCheckBox.Create(Group);
  Enabled.Caption := TranslatePluginUI('Enabled', 'Enabled', 'example_options.lng');
  Enabled.SetBounds(10, 80, 300, 24);
  FLP_CreateLabel('https://example.org/options', 24, 200, Group);
  plugin_GetSettings;
end.
