// Settings page of the example tools plugin: where the tool lives and the batch template.
var
  Edit1, Edit2, Template: TEdit;

procedure plugin_SetSettings;
begin
  SetIniString('Paths', 'ExampleConverter', Edit1.Text, CFGFile);
  SetIniString('Paths', 'ExampleViewer', Edit2.Text, CFGFile);
  SetIniString('Plugin: Example Tools', 'Template', Template.Text, CFGFile);
end;

procedure plugin_GetSettings;
begin
  Edit1.Text := GetIniString('Paths', 'ExampleConverter', '', CFGFile);
  Edit2.Text := GetIniString('Paths', 'ExampleViewer', '', CFGFile);
  Template.Text := GetIniString('Plugin: Example Tools', 'Template', '{FILES}/#/-o/#/{OutputDir}', CFGFile);
end;

procedure plugin_ShowAbout;
begin
  ShowMessage('Example tools plugin');
end;

function NewEdit(AName: String; ATop: Integer; AParent: TWinControl): TEdit;
begin
  Result := TEdit.Create(AParent);
  Result.Name := AName;
  Result.SetBounds(10, ATop, 300, 24);
end;

var
  Group: TWinControl;
begin
  FLP_SetTitle('Example Tools');
  Group := FLP_CreateGroupBox('Programs', 'GroupPrograms', 10, 10, 420, 150, CfgPanel);
  FLP_CreateLabel('Converter:', 24, 10, Group);
  Edit1 := NewEdit('Edit1', 50, Group);
  FLP_CreateButton('...', 1, True, 50, 320, 30, 24, Group);
  FLP_CreateLabel('Viewer:', 80, 10, Group);
  Edit2 := NewEdit('Edit2', 106, Group);
  FLP_CreateButton('...', 2, True, 106, 320, 30, 24, Group);
  Group := FLP_CreateGroupBox('Batch', 'GroupBatch', 170, 10, 420, 90, CfgPanel);
  FLP_CreateLabel('Arguments:', 24, 10, Group);
  Template := NewEdit('Template', 50, Group);
  plugin_GetSettings;
end.
