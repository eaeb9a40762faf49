var
  a, b: Integer;
  o: TFake;

function Fact(n: Integer): Integer;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;

procedure Swap(var x, y: Integer);
var
  t: Integer;
begin
  t := x; x := y; y := t;
end;

procedure Clicked(Sender: TObject);
begin
  if (Sender = o) and (Sender is TFake) then Emit('me');
end;

begin
  a := Fact(10); b := 2;
  Swap(a, b);
  o := TFake.Create;
  o.Value := a;
  o.OnClick := @Clicked;
  if Assigned(o) and (TFake(o).Value = 2) then Emit('ok');
  try
    o.Free;
    o.Value := 1;
  finally
    Path := Path + '/done';
  end;
end.
